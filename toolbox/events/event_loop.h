// The application event loop inside the toolbox: the public loop and timers, and the hooks a
// screen driver feeds it through.
#pragma once

#include <CarbonEventLoop.h>

#include "toolbox/host/DriverInput.h"
