// Process Manager inside the toolbox: the public calls and the registry hosts enter.
#pragma once

#include <Processes.h>

#include "toolbox/host/HostProcesses.h"
