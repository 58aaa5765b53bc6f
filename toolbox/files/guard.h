// Every File Manager call runs under the manager's lock, and nothing thrown inside (memory
// exhaustion) crosses the surface. Each call is a read span of its own, or part of the one its
// caller's dispatch opened (read_span.h); calls that may change something say so, and read
// afresh before and after.
#pragma once

#include <mutex>

#include "toolbox/core/guard.h"
#include "toolbox/core/read_span.h"
#include "toolbox/files/volumes.h"

namespace tb::files {

// A call that only reads: what the running span read before it is taken as it was.
template <typename Call>
OSErr ReadGuarded(Call&& call) {
  return tb::Guarded([&]() -> OSErr {
    std::lock_guard lock(FilesMutex());
    ReadSpan span;
    return call();
  });
}

// A call that may change something: it acts on nothing read before it, and nothing read before
// it, nor during it, is taken as known after it.
template <typename Call>
OSErr Guarded(Call&& call) {
  return ReadGuarded([&]() -> OSErr {
    BreakReadSpan();
    OSErr err = call();
    BreakReadSpan();
    return err;
  });
}

}  // namespace tb::files
