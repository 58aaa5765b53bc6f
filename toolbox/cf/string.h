// CFString inside the toolbox: the public calls and the conversions hosts share.
#pragma once

#include <CFString.h>

#include "toolbox/host/HostStrings.h"
