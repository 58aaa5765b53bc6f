// Menu records: creation, reference counts, title, attributes, event target.
#include <memory>
#include <unordered_set>

#include "toolbox/cf/string.h"
#include "toolbox/core/guard.h"
#include "toolbox/core/text.h"
#include "toolbox/menus/menu_store.h"

namespace tb::menus {
namespace {

// Every MenuRef created and not yet freed. Live checks pointers against this set, so a freed,
// foreign or null pointer gives nullptr rather than a record. The function-local static is built
// on first use.
std::unordered_set<MenuRef>& LiveMenus() {
  static std::unordered_set<MenuRef> live;
  return live;
}

// Set by SetIconRetainHooks. While they are null, an item's IconRef is stored and dropped with no
// acquire or release call.
IconHook gAcquireIcon = nullptr;
IconHook gReleaseIcon = nullptr;

// The menu last found live: a menu's calls come in runs (a listing fills one menu with
// thousands of items, several calls each).
MenuRef gLastLive = nullptr;

// First removes the menu from the live set and clears the cache, so nothing can reach it through
// Live. Then it releases each item's icon and submenu, which may free submenus in turn, disposes
// the event target and deletes the record.
void FreeMenu(MenuRef menu) {
  LiveMenus().erase(menu);
  if (gLastLive == menu) gLastLive = nullptr;
  for (Item& item : menu->menu.items) ReleaseItemContents(item);
  tb::events::DisposeTarget(menu->target);
  delete menu;
}

}  // namespace

// The one-entry cache is checked before the hash lookup, so runs of calls on one menu skip the
// lookup. FreeMenu clears the cache, so a freed menu is not found through it.
OpaqueMenuRef* Live(MenuRef menu) {
  if (menu && menu == gLastLive) return menu;
  if (!menu || !LiveMenus().count(menu)) return nullptr;
  gLastLive = menu;
  return menu;
}

// Indexes are 1-based: index 1 is items[0]. Zero, negatives and anything past items.size() give
// nullptr; with 3 items, index 4 fails.
Item* ItemAt(MenuRef menu, long index) {
  OpaqueMenuRef* m = Live(menu);
  if (!m || index < 1 || static_cast<size_t>(index) > m->menu.items.size()) return nullptr;
  return &m->menu.items[index - 1];
}

// Only icons of the IconRef type go to the hook; other icon kinds are stored without retaining.
void AcquireIcon(const Item& item) {
  if (item.iconType == kMenuIconRefType && item.icon && gAcquireIcon) gAcquireIcon(item.icon);
}

// The item's fields are cleared before its submenu is released. If ReleaseMenu frees that submenu
// and walks its items, this item already holds nothing.
void ReleaseItemContents(Item& item) {
  if (item.iconType == kMenuIconRefType && item.icon && gReleaseIcon) gReleaseIcon(item.icon);
  item.icon = nullptr;
  item.iconType = kMenuNoIcon;
  MenuRef submenu = item.submenu;
  item.submenu = nullptr;
  if (submenu) ReleaseMenu(submenu);
}

void SetIconRetainHooks(IconHook acquire, IconHook release) {
  gAcquireIcon = acquire;
  gReleaseIcon = release;
}

const Menu* View(MenuRef menu) {
  OpaqueMenuRef* m = Live(menu);
  return m ? &m->menu : nullptr;
}

tb::events::Target* MenuTarget(MenuRef menu) {
  OpaqueMenuRef* m = Live(menu);
  return m ? m->target : nullptr;
}

}  // namespace tb::menus

using tb::menus::Live;

// The reference count starts at 1 from OpaqueMenuRef's default. Registration runs in its own
// guarded call, so if it reports an error the target is disposed and the unique_ptr frees the
// record. outMenu is written only on success.
OSStatus CreateNewMenu(MenuID menuID, MenuAttributes attributes, MenuRef* outMenu) {
  if (!outMenu) return paramErr;
  return tb::Guarded([&]() -> OSStatus {
    auto menu = std::make_unique<OpaqueMenuRef>();
    menu->menu.id = menuID;
    menu->menu.attributes = attributes;
    menu->target = tb::events::NewTarget(GetApplicationEventTarget());
    OSStatus err = tb::Guarded([&]() -> OSStatus {
      tb::menus::LiveMenus().insert(menu.get());
      return noErr;
    });
    if (err != noErr) {
      tb::events::DisposeTarget(menu->target);
      return err;
    }
    *outMenu = menu.release();
    return noErr;
  });
}

// Only a live menu is counted; a stale pointer gets paramErr and its memory is not touched.
OSStatus RetainMenu(MenuRef menu) {
  if (!Live(menu)) return paramErr;
  ++menu->refs;
  return noErr;
}

// When the count reaches zero the menu is freed. After that the pointer is no longer live, and
// later calls on it return paramErr or zero.
OSStatus ReleaseMenu(MenuRef menu) {
  if (!Live(menu)) return paramErr;
  if (--menu->refs == 0) tb::menus::FreeMenu(menu);
  return noErr;
}

// Drops one reference, exactly as ReleaseMenu does, so the menu stays alive while other references
// remain.
void DisposeMenu(MenuRef menu) {
  ReleaseMenu(menu);
}

ItemCount GetMenuRetainCount(MenuRef menu) {
  return Live(menu) ? menu->refs : 0;
}

MenuID GetMenuID(MenuRef menu) {
  return Live(menu) ? menu->menu.id : 0;
}

void SetMenuID(MenuRef menu, MenuID menuID) {
  if (Live(menu)) menu->menu.id = menuID;
}

OSStatus GetMenuAttributes(MenuRef menu, MenuAttributes* outAttributes) {
  if (!Live(menu) || !outAttributes) return paramErr;
  *outAttributes = menu->menu.attributes;
  return noErr;
}

OSStatus ChangeMenuAttributes(MenuRef menu, MenuAttributes setTheseAttributes,
                              MenuAttributes clearTheseAttributes) {
  if (!Live(menu)) return paramErr;
  // Setting happens before clearing, so a bit named in both ends up cleared. For example,
  // attributes 0b0011 with set 0b0100 and clear 0b0101 give 0b0010.
  menu->menu.attributes = (menu->menu.attributes | setTheseAttributes) & ~clearTheseAttributes;
  return noErr;
}

OSStatus SetMenuTitleWithCFString(MenuRef menu, CFStringRef title) {
  if (!Live(menu)) return paramErr;
  return tb::Guarded([&]() -> OSStatus {
    menu->menu.title = std::u16string(tb::CFStringView(title));
    return noErr;
  });
}

OSStatus CopyMenuTitleAsCFString(MenuRef menu, CFStringRef* outTitle) {
  if (!Live(menu) || !outTitle) return paramErr;
  return tb::Guarded([&]() -> OSStatus {
    *outTitle = tb::CFStringFromUtf16(menu->menu.title);
    return noErr;
  });
}

EventTargetRef GetMenuEventTarget(MenuRef menu) {
  return tb::menus::MenuTarget(menu);
}
