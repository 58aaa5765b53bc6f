// CFUUID inside the toolbox: the public calls and the parser hosts share.
#pragma once

#include <CFUUID.h>

#include "toolbox/host/HostStrings.h"
