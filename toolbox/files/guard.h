// Every File Manager call runs under the manager's lock, and nothing thrown inside (memory
// exhaustion) crosses the surface. Calls that only read say so, so that the items they read
// stay known to the next call for a moment (recent_nodes.h).
#pragma once

#include <mutex>

#include "toolbox/core/guard.h"
#include "toolbox/files/recent_nodes.h"
#include "toolbox/files/snapshot.h"
#include "toolbox/files/volumes.h"

namespace tb::files {

// A call that only reads: items read recently by earlier calls are taken as they were.
template <typename Call>
OSErr ReadGuarded(Call&& call) {
  return tb::Guarded([&]() -> OSErr {
    std::lock_guard lock(FilesMutex());
    CallScope scope;
    return call();
  });
}

// A call that may change something: nothing read before it, nor during it, is taken as known
// after it.
template <typename Call>
OSErr Guarded(Call&& call) {
  return ReadGuarded([&]() -> OSErr {
    ForgetRecentNodes();
    OSErr err = call();
    ForgetRecentNodes();
    return err;
  });
}

}  // namespace tb::files
