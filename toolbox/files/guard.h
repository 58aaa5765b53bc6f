// Every File Manager call runs under the manager's lock, and nothing thrown inside (memory
// exhaustion) crosses the surface.
#pragma once

#include <mutex>

#include "toolbox/core/guard.h"
#include "toolbox/files/snapshot.h"
#include "toolbox/files/volumes.h"

namespace tb::files {

template <typename Call>
OSErr Guarded(Call&& call) {
  return tb::Guarded([&]() -> OSErr {
    std::lock_guard lock(FilesMutex());
    CallScope scope;
    return call();
  });
}

}  // namespace tb::files
