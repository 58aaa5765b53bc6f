/*
 * One thread sleeps until Arm, then waits for the deadline and ends the process with status 70 if
 * still armed when it passes; Arm, Disarm and the destructor change the shared flags under the
 * mutex and wake it.
 */
#include "desktop/menu_service/watchdog.h"

#include <unistd.h>

#include <cstdio>

namespace desktop::menu_service {

Watchdog::Watchdog(double seconds) : limit_(seconds), thread_([this] { Watch(); }) {}

Watchdog::~Watchdog() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void Watchdog::Arm() {
  std::lock_guard lock(mutex_);
  armed_ = true;
  deadline_ = std::chrono::steady_clock::now() +
              std::chrono::duration_cast<std::chrono::steady_clock::duration>(limit_);
  changed_.notify_all();
}

void Watchdog::Disarm() {
  std::lock_guard lock(mutex_);
  armed_ = false;
  changed_.notify_all();
}

void Watchdog::Watch() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    if (!armed_) {
      changed_.wait(lock);
      continue;
    }
    // wait_until can wake early or spuriously, and a later Arm moves the deadline, so exiting
    // needs a timeout, still armed, not stopping, and the clock past the current deadline.
    if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout && armed_ && !stop_ &&
        std::chrono::steady_clock::now() >= deadline_) {
      static const char message[] = "vantorel-desktop: a request hangs; the menu service ends\n";
      (void)!write(STDERR_FILENO, message, sizeof message - 1);
      _exit(70);
    }
  }
}

}  // namespace desktop::menu_service
