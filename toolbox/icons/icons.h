// Icon Services inside the toolbox: the public calls and what drivers read to draw an icon.
#pragma once

#include <IconServices.h>

#include "toolbox/host/IconView.h"
