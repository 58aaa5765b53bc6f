// Memory Manager inside the toolbox: the public calls and the helpers its managers share.
#pragma once

#include <MacMemory.h>

#include "toolbox/host/HostStrings.h"

namespace tb {
bool IsHandleLocked(Handle h);
}  // namespace tb
