// Event Manager: the tick clock.
#pragma once

#include <MacTypes.h>

// Ticks (1/60 s) since the system started.
UInt32 TickCount(void);
