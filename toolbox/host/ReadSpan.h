// For the toolbox's own dispatchers and the programs that host the toolbox: the span of one
// unit of work (an event's dispatch, a menu printed) within which the File Manager answers a
// read from what the same unit already read.
//
// Inside a span, an item or a folder read once is taken as it was for the rest of the span.
// The span breaks, and what was read is read again when next asked, at every change the toolbox
// makes and at every wait on another process. Outside any span, each File Manager call reads
// afresh. Another program's change made while a span is open shows from the next span on.
#pragma once

namespace tb {

// Opens a span, or joins the one already open: spans nest, and the outermost ends it.
class ReadSpan {
 public:
  ReadSpan();
  ~ReadSpan();
  ReadSpan(const ReadSpan&) = delete;
  ReadSpan& operator=(const ReadSpan&) = delete;
};

}  // namespace tb
