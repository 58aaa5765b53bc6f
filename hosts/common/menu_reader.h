// Questions to the menu service asked off the file manager's main thread, so that a selection
// change or a right-click costs the file manager no more than the wait it allows: a thread of
// its own reads one question at a time, the newest few waiting behind it (older ones are
// dropped: the person moved on), and hands each answer to the main loop.
#pragma once

#include <gio/gio.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "menu_client.h"

namespace vantorel::hosts {

struct Answer {
  Question question;
  bool read = false;  // false: the service had no menu, or did not answer
  MenuItem root;
  std::string menuPath;  // names the items (MenuItemName)
};

class MenuReader {
 public:
  // Reads menus filled to `depth` levels and `budget` items on `bus` (a new reference is
  // taken). `arrived` runs on the default main context with each answer Ask did not take.
  MenuReader(GDBusConnection* bus, uint32_t depth, uint32_t budget,
             std::function<void(Answer)> arrived);
  MenuReader(const MenuReader&) = delete;
  MenuReader& operator=(const MenuReader&) = delete;

  // Asks `question` unless it is asked already, and waits up to `waitMs` for its answer: true,
  // with it in `answer`, when it came in that time.
  bool Ask(const Question& question, int waitMs, Answer* answer);

 private:
  void Run();
  static gboolean Deliver(gpointer self);

  GDBusConnection* bus_;
  uint32_t depth_, budget_;
  std::function<void(Answer)> arrived_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Question> waiting_;
  std::optional<Question> reading_;
  std::deque<Answer> done_;  // read, not yet taken
};

}  // namespace vantorel::hosts
