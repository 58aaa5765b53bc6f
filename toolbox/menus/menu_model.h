// Menus inside the toolbox: the view drivers read, plus the menu's event target and the hooks
// through which Icon Services keeps the icons of items alive.
#pragma once

#include "toolbox/events/target.h"
#include "toolbox/host/MenuView.h"

namespace tb::menus {

tb::events::Target* MenuTarget(MenuRef menu);

// How the menu holds an IconRef: `acquire` runs when one is set on an item, `release` when it
// is replaced, its item deleted or the menu freed. Icon Services installs them; without them
// the menu keeps the bare pointer.
using IconHook = void (*)(void* icon);
void SetIconRetainHooks(IconHook acquire, IconHook release);

}  // namespace tb::menus
