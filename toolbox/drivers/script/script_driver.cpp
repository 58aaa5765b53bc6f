/*
 * Idle wait for scripted runs: sleeps for at most 10 ms per call, uses 10 ms when the timeout is
 * negative, and returns at once for zero.
 */
#include <time.h>

#include <algorithm>

#include "toolbox/host/ScriptInput.h"

namespace tb::drivers::script {

void Driver::WaitForInput(EventTimeout maxSeconds) {
  constexpr double kTurn = 0.01;
  double seconds = maxSeconds < 0 ? kTurn : std::min<double>(maxSeconds, kTurn);
  if (seconds <= 0) return;
  timespec pause{0, static_cast<long>(seconds * 1e9)};
  nanosleep(&pause, nullptr);
}

}  // namespace tb::drivers::script
