#include "toolbox/core/time.h"

#include "toolbox/core/read_span.h"

// A program counts ticks to wait (for a request it sent another process to be carried out):
// what it reads after that is read afresh.
UInt32 TickCount() {
  tb::BreakReadSpan();
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<UInt32>(now.tv_sec * 60 + now.tv_nsec / (1000000000 / 60));
}
