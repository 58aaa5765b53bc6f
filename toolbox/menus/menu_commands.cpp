// Items found by command: in one menu (and its submenus) or, for a null menu, in the menu bar.
#include "toolbox/host/WindowView.h"
#include "toolbox/menus/menu_store.h"

namespace tb::menus {

OSStatus FindInMenuBar(MenuCommand commandID, UInt32 itemIndex, MenuRef* outMenu,
                       MenuItemIndex* outIndex) {
  if (itemIndex == 0) return paramErr;
  UInt32 remaining = itemIndex;
  for (MenuRef menu : tb::windows::MenuBarMenus()) {
    // Counts the matches this menu holds, so the search goes on in the next one.
    UInt32 found = 0;
    for (UInt32 n = 1; n <= remaining; ++n) {
      MenuRef where = nullptr;
      MenuItemIndex index = 0;
      if (GetIndMenuItemWithCommandID(menu, commandID, n, &where, &index) != noErr) break;
      found = n;
      if (n == remaining) {
        if (outMenu) *outMenu = where;
        if (outIndex) *outIndex = index;
        return noErr;
      }
    }
    remaining -= found;
  }
  return menuItemNotFoundErr;
}

}  // namespace tb::menus

namespace {

void SetCommandEnabled(MenuRef menu, MenuCommand commandID, bool enabled) {
  MenuRef where = nullptr;
  MenuItemIndex index = 0;
  if (GetIndMenuItemWithCommandID(menu, commandID, 1, &where, &index) != noErr) return;
  if (enabled) {
    EnableMenuItem(where, index);
  } else {
    DisableMenuItem(where, index);
  }
}

}  // namespace

void EnableMenuCommand(MenuRef menu, MenuCommand commandID) {
  SetCommandEnabled(menu, commandID, true);
}

void DisableMenuCommand(MenuRef menu, MenuCommand commandID) {
  SetCommandEnabled(menu, commandID, false);
}

Boolean IsMenuCommandEnabled(MenuRef menu, MenuCommand commandID) {
  MenuRef where = nullptr;
  MenuItemIndex index = 0;
  if (GetIndMenuItemWithCommandID(menu, commandID, 1, &where, &index) != noErr) return false;
  return IsMenuItemEnabled(where, index);
}
