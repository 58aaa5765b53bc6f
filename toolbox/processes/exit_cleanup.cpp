#include "toolbox/processes/exit_cleanup.h"

#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace tb::processes {
namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Read by a signal handler: a path written whole before it is marked set.
struct Slot {
  std::atomic<bool> set{false};
  std::atomic<pid_t> owner{0};  // a forked child must not remove its parent's files
  char path[PATH_MAX] = {};
};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free);

Slot gSlots[2];

// Async-signal-safe: getpid and unlink only.
void RemoveOwnFiles() {
  pid_t self = getpid();
  for (Slot& slot : gSlots) {
    if (slot.set.load() && slot.owner.load() == self) unlink(slot.path);
  }
}

void OnEndingSignal(int signal) {
  int saved = errno;
  RemoveOwnFiles();
  // Installed with SA_RESETHAND: raised again, the signal ends the process as it would have.
  raise(signal);
  errno = saved;
}

void InstallHandlers() {
  atexit(RemoveOwnFiles);
  for (int signal : kEndingSignals) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace

void RemoveWhenEnding(OwnFile file, const std::string& path) {
  static std::mutex lock;
  std::lock_guard guard(lock);
  Slot& slot = gSlots[static_cast<int>(file)];
  slot.set.store(false);
  if (path.empty() || path.size() >= sizeof slot.path) return;
  std::memcpy(slot.path, path.c_str(), path.size() + 1);
  slot.owner.store(getpid());
  slot.set.store(true);
  static std::once_flag once;
  std::call_once(once, InstallHandlers);
}

}  // namespace tb::processes
