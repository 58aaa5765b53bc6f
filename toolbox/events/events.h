// Carbon Event Manager inside the toolbox: the public calls and the input drivers feed.
#pragma once

#include <CarbonEvents.h>

#include "toolbox/host/DriverInput.h"
