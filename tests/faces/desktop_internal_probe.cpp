// Must not compile: the desktop sees the host interface, not the toolbox's internals.
#include "toolbox/menus/menu_store.h"
