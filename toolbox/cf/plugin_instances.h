// Live plug-in instances, counted per factory, so that a bundle's code stays loaded under them.
#pragma once

#include "toolbox/cf/base.h"
#include "toolbox/host/HostProcesses.h"

namespace tb {
// True while any factory the bundle declares has live instances.
bool BundleHasLiveInstances(CFBundleRef bundle);
}  // namespace tb
