// The menu bar as a person uses it, for every screen driver: one walk over its menus finds the
// item clicked or the item with the key pressed, and whether the way to it is enabled.
#include <functional>
#include <set>

#include "toolbox/host/DriverInput.h"
#include "toolbox/host/WindowView.h"
#include "toolbox/menus/menu_store.h"

namespace tb::menus {
namespace {

struct Found {
  MenuRef menu = nullptr;
  MenuItemIndex item = 0;
  bool enabled = false;
};

using Match = std::function<bool(MenuRef menu, MenuItemIndex index, const Item& item)>;

// Depth first, a submenu's items right after its parent item; `enabled` says whether the way
// down to `menu` is. A menu met again below itself is not entered twice.
bool Walk(MenuRef menu, bool enabled, const Match& match, std::set<MenuRef>& open, Found* found) {
  OpaqueMenuRef* live = Live(menu);
  if (!live || !open.insert(menu).second) return false;
  enabled = enabled && live->menu.enabled;
  for (size_t i = 0; i < live->menu.items.size(); ++i) {
    const Item& item = live->menu.items[i];
    auto index = static_cast<MenuItemIndex>(i + 1);
    bool itemEnabled = enabled && item.enabled() && !item.separator();
    if (match(menu, index, item)) {
      *found = {menu, index, itemEnabled};
      return true;
    }
    if (item.submenu && Walk(item.submenu, itemEnabled, match, open, found)) return true;
  }
  open.erase(menu);
  return false;
}

MenuBarChoice Choose(const Match& match, UInt32 modifiers, OSStatus* result) {
  Found found;
  bool any = false;
  for (MenuRef menu : tb::windows::MenuBarMenus()) {
    std::set<MenuRef> open;
    if ((any = Walk(menu, true, match, open, &found))) break;
  }
  if (!any) return MenuBarChoice::notFound;
  if (!found.enabled) return MenuBarChoice::disabled;
  UInt32 held = GetCurrentKeyModifiers();
  tb::events::SetCurrentKeyModifiers(modifiers);
  OSStatus status = SendCommandProcess(found.menu, found.item);
  tb::events::SetCurrentKeyModifiers(held);
  if (result) *result = status;
  return MenuBarChoice::sent;
}

UInt16 Upper(UInt16 c) {
  return c >= 'a' && c <= 'z' ? static_cast<UInt16>(c - 'a' + 'A') : c;
}

}  // namespace

MenuBarChoice ChooseFromMenuBar(MenuRef menu, MenuItemIndex item, UInt32 modifiers,
                                OSStatus* result) {
  return Choose([&](MenuRef m, MenuItemIndex i, const Item&) { return m == menu && i == item; },
                modifiers, result);
}

MenuBarChoice PressMenuBarKey(UInt16 key, UInt32 modifiers, OSStatus* result) {
  return Choose(
      [&](MenuRef, MenuItemIndex, const Item& item) {
        auto itemKey = static_cast<UInt16>(item.commandKey);
        return itemKey != 0 && !item.separator() && Upper(itemKey) == Upper(key);
      },
      modifiers, result);
}

}  // namespace tb::menus
