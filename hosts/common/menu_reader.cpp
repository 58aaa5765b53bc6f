#include "menu_reader.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace vantorel::hosts {
namespace {

// Questions kept waiting: a file's and its folder's, asked in turn, and a little more.
constexpr size_t kMaxWaiting = 4;
// How long the thread's own calls may take: a service starting with its plug-ins, or reading
// a big folder, within its own watchdog's time.
constexpr int kReadTimeoutMs = 10000;

}  // namespace

MenuReader::MenuReader(GDBusConnection* bus, uint32_t depth, uint32_t budget,
                       std::function<void(Answer)> arrived)
    : bus_(static_cast<GDBusConnection*>(g_object_ref(bus))),
      depth_(depth),
      budget_(budget),
      arrived_(std::move(arrived)) {
  // The reader lives as long as the file manager's module, which is never unloaded.
  std::thread([this] { Run(); }).detach();
}

bool MenuReader::Ask(const Question& question, int waitMs, Answer* answer) {
  std::unique_lock lock(mutex_);
  bool asked = reading_ == question ||
               std::find(waiting_.begin(), waiting_.end(), question) != waiting_.end();
  if (!asked) {
    waiting_.push_back(question);
    if (waiting_.size() > kMaxWaiting) waiting_.pop_front();
    changed_.notify_all();
  }
  auto found = [&] {
    return std::find_if(done_.begin(), done_.end(),
                        [&](const Answer& a) { return a.question == question; });
  };
  changed_.wait_for(lock, std::chrono::milliseconds(std::max(0, waitMs)),
                    [&] { return found() != done_.end(); });
  auto at = found();
  if (at == done_.end()) return false;
  *answer = std::move(*at);
  done_.erase(at);
  return true;
}

void MenuReader::Run() {
  MenuClient client(bus_, kReadTimeoutMs);
  for (;;) {
    Question question;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return !waiting_.empty(); });
      question = std::move(waiting_.front());
      waiting_.pop_front();
      reading_ = question;
    }
    Answer answer;
    answer.question = question;
    answer.read = client.Open(question.paths, question.modifiers, depth_, budget_, &answer.root);
    answer.menuPath = client.menuPath();
    {
      std::lock_guard lock(mutex_);
      reading_.reset();
      std::erase_if(done_, [&](const Answer& a) { return a.question == question; });
      done_.push_back(std::move(answer));
      if (done_.size() > kMaxWaiting) done_.pop_front();
      changed_.notify_all();
    }
    g_idle_add(Deliver, this);
  }
}

gboolean MenuReader::Deliver(gpointer data) {
  auto* self = static_cast<MenuReader*>(data);
  std::deque<Answer> answers;
  {
    std::lock_guard lock(self->mutex_);
    answers.swap(self->done_);
  }
  for (auto& answer : answers) self->arrived_(std::move(answer));
  return G_SOURCE_REMOVE;
}

}  // namespace vantorel::hosts
