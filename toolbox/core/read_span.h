// Read spans inside the toolbox: what the File Manager keeps for the rest of a span is tagged
// with the span's epoch, and taken as known only while that epoch is the one running. The
// event dispatchers open spans; a change the toolbox makes breaks the one open, and a wait on
// another process ends it.
#pragma once

#include <cstdint>

#include "toolbox/host/ReadSpan.h"

namespace tb {

// The epoch running: a new one at each span's start and at each break; 0 outside any span,
// where nothing read is kept.
uint64_t SpanEpoch();

// A change the toolbox makes: the open span goes on, but nothing read before this point is taken
// as known (nothing to do outside a span).
void BreakReadSpan();

// A wait on another process (a turn of the event loop, a request to another process, an Apple
// event's reply): the open span ends at it, whatever is dispatched while it lasts runs in spans
// of its own, and the span that goes on after it reads afresh.
class SpanWait {
 public:
  SpanWait();
  ~SpanWait();
  SpanWait(const SpanWait&) = delete;
  SpanWait& operator=(const SpanWait&) = delete;

 private:
  int depth_;
};

}  // namespace tb
