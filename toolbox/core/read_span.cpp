#include "toolbox/core/read_span.h"

namespace tb {
namespace {

// One state for the process, as the caches these epochs tag are.
uint64_t gEpoch = 0;
uint64_t gEpochs = 0;
int gDepth = 0;

}  // namespace

ReadSpan::ReadSpan() {
  if (gDepth++ == 0) gEpoch = ++gEpochs;
}

ReadSpan::~ReadSpan() {
  if (--gDepth == 0) gEpoch = 0;
}

void BreakReadSpan() {
  if (gDepth > 0) gEpoch = ++gEpochs;
}

SpanWait::SpanWait() : depth_(gDepth) {
  gDepth = 0;
  gEpoch = 0;
}

SpanWait::~SpanWait() {
  gDepth += depth_;
  gEpoch = gDepth > 0 ? ++gEpochs : 0;
}

uint64_t SpanEpoch() {
  return gEpoch;
}

}  // namespace tb
