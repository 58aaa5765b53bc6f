// Event Manager: the tick clock.
#pragma once

#include <MacTypes.h>

TB_EXTERN_C_BEGIN

// Ticks (1/60 s) since the system started.
UInt32 TickCount(void);

TB_EXTERN_C_END
