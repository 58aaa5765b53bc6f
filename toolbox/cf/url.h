// CFURL inside the toolbox: the public calls and the path conversions hosts share.
#pragma once

#include <CFURL.h>

#include "toolbox/host/HostStrings.h"
