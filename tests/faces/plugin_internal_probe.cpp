// Must not compile: a toolbox internal is on no deliverable's include path.
#include "toolbox/files/catalog.h"
