// Core Foundation inside the toolbox: the public base and the string conversions hosts share.
#pragma once

#include <CFBase.h>

#include "toolbox/host/HostStrings.h"
