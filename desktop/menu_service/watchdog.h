// Ends the process when one request runs too long: a plug-in that hangs takes down the menu
// service, which the session bus starts afresh on the next request, instead of leaving every
// later request unanswered.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace desktop::menu_service {

class Watchdog {
 public:
  explicit Watchdog(double seconds);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // A request starts (and must end within the time) or ended. The thread sleeps while no
  // request runs, so an idle service is not woken.
  void Arm();
  void Disarm();

 private:
  void Watch();

  std::chrono::duration<double> limit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool armed_ = false;
  bool stop_ = false;
  std::chrono::steady_clock::time_point deadline_;
  std::thread thread_;
};

// Arms the watchdog for as long as it lives.
class WatchedRequest {
 public:
  explicit WatchedRequest(Watchdog& watchdog) : watchdog_(watchdog) { watchdog_.Arm(); }
  ~WatchedRequest() { watchdog_.Disarm(); }

 private:
  Watchdog& watchdog_;
};

}  // namespace desktop::menu_service
