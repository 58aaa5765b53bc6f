// Adding, removing and naming menu items.
#include <algorithm>
#include <utility>
#include <vector>

#include <PascalStrings.h>
#include "toolbox/cf/string.h"
#include "toolbox/core/guard.h"
#include "toolbox/menus/menu_store.h"

using tb::menus::Item;
using tb::menus::ItemAt;
using tb::menus::Live;

namespace {

// Inserts after `afterItem` (0: first; past the end: last); returns the new item's index.
MenuItemIndex InsertItem(MenuRef menu, Item item, long afterItem) {
  auto& items = menu->menu.items;
  // Worked example: with 3 items, afterItem 0 inserts at position 0 and returns 1. afterItem
  // 0xFFFF clamps to 3 and returns 4.
  size_t at = afterItem < 0 ? 0 : std::min<size_t>(afterItem, items.size());
  items.insert(items.begin() + at, std::move(item));
  return static_cast<MenuItemIndex>(at + 1);
}

bool Full(MenuRef menu) {
  // The cap keeps every 1-based index within the 16-bit item indexes.
  return menu->menu.items.size() >= 0xFFFF;
}

}  // namespace

OSStatus AppendMenuItemText(MenuRef menu, ConstStr255Param inString) {
  // 0xFFFF is at or past any end, so InsertItem always clamps it to the last place.
  return InsertMenuItemText(menu, inString, 0xFFFF);
}

OSStatus InsertMenuItemText(MenuRef menu, ConstStr255Param inString, MenuItemIndex afterItem) {
  if (!Live(menu) || !inString) return paramErr;
  // The full check comes before the guarded body, so a full menu gives memFullErr without the text
  // being converted.
  if (Full(menu)) return memFullErr;
  return tb::Guarded([&]() -> OSStatus {
    Item item;
    item.text = tb::Utf16FromMacRoman(tb::PascalView(inString));
    InsertItem(menu, std::move(item), afterItem);
    return noErr;
  });
}

OSStatus AppendMenuItemTextWithCFString(MenuRef menu, CFStringRef inString,
                                        MenuItemAttributes inAttributes, MenuCommand inCommandID,
                                        MenuItemIndex* outNewItem) {
  if (!Live(menu)) return paramErr;
  if (Full(menu)) return memFullErr;
  return tb::Guarded([&]() -> OSStatus {
    Item item;
    // The text is copied into the item's own string, so the item does not depend on inString after
    // this call.
    item.text = std::u16string(tb::CFStringView(inString));
    item.attributes = inAttributes;
    item.command = inCommandID;
    MenuItemIndex index = InsertItem(menu, std::move(item), 0xFFFF);
    if (outNewItem) *outNewItem = index;
    return noErr;
  });
}

OSStatus InsertMenuItemTextWithCFString(MenuRef menu, CFStringRef inString, MenuItemIndex afterItem,
                                        MenuItemAttributes inAttributes, MenuCommand inCommandID) {
  if (!Live(menu)) return paramErr;
  if (Full(menu)) return memFullErr;
  return tb::Guarded([&]() -> OSStatus {
    Item item;
    item.text = std::u16string(tb::CFStringView(inString));
    item.attributes = inAttributes;
    item.command = inCommandID;
    InsertItem(menu, std::move(item), afterItem);
    return noErr;
  });
}

void DeleteMenuItem(MenuRef menu, MenuItemIndex item) {
  DeleteMenuItems(menu, item, 1);
}

OSStatus DeleteMenuItems(MenuRef menu, MenuItemIndex firstItem, ItemCount numItems) {
  if (!Live(menu)) return paramErr;
  auto& items = menu->menu.items;
  if (numItems == 0) return noErr;
  // firstItem is 1-based. 0 or past the end gives menuItemNotFoundErr, but a zero count has
  // already returned noErr before this check.
  if (firstItem < 1 || firstItem > items.size()) return menuItemNotFoundErr;
  // Worked example: with 5 items, firstItem 4 and numItems 10 give min(10, 5 - 3) = 2, deleting
  // items 4 and 5.
  numItems = std::min<ItemCount>(numItems, items.size() - (firstItem - 1));  // up to the end
  return tb::Guarded([&]() -> OSStatus {
    const auto first = items.begin() + (firstItem - 1), last = first + numItems;
    // The submenus are released once the items are gone: releasing one may free menus, but
    // never this one, which the caller holds. Room for them is made before anything changes.
    std::vector<MenuRef> submenus;
    submenus.reserve(std::count_if(first, last, [](const Item& item) { return item.submenu; }));
    for (auto it = first; it != last; ++it) {
      // The submenu is taken out of the item before ReleaseItemContents runs, so that call sees
      // none. Each submenu is then released once, below, after the erase.
      if (it->submenu) submenus.push_back(std::exchange(it->submenu, nullptr));
      tb::menus::ReleaseItemContents(*it);
    }
    items.erase(first, last);
    for (MenuRef submenu : submenus) ReleaseMenu(submenu);
    return noErr;
  });
}

UInt16 CountMenuItems(MenuRef menu) {
  // A dead menu counts as 0 items.
  return Live(menu) ? static_cast<UInt16>(menu->menu.items.size()) : 0;
}

void GetMenuItemText(MenuRef menu, MenuItemIndex index, Str255 itemString) {
  if (!itemString) return;
  // The string is emptied first, so a missing item or a failed copy leaves an empty Pascal string
  // rather than old bytes.
  itemString[0] = 0;
  Item* item = ItemAt(menu, index);
  if (!item) return;
  // Characters with no Mac Roman form are converted lossily. 256 is the Str255 buffer size, length
  // byte included.
  tb::GuardedVoid([&] { tb::SetPascal(itemString, 256, tb::MacRomanFromUtf16Lossy(item->text)); });
}

void SetMenuItemText(MenuRef menu, MenuItemIndex index, ConstStr255Param itemString) {
  Item* item = ItemAt(menu, index);
  if (!item || !itemString) return;
  tb::GuardedVoid([&] { item->text = tb::Utf16FromMacRoman(tb::PascalView(itemString)); });
}

OSStatus SetMenuItemTextWithCFString(MenuRef menu, MenuItemIndex index, CFStringRef inString) {
  if (!Live(menu)) return paramErr;
  // Unlike SetMenuItemText, failures here are reported: a dead menu as paramErr and a bad index as
  // menuItemNotFoundErr.
  Item* item = ItemAt(menu, index);
  if (!item) return menuItemNotFoundErr;
  return tb::Guarded([&]() -> OSStatus {
    item->text = std::u16string(tb::CFStringView(inString));
    return noErr;
  });
}

OSStatus CopyMenuItemTextAsCFString(MenuRef menu, MenuItemIndex index, CFStringRef* outString) {
  if (!Live(menu) || !outString) return paramErr;
  Item* item = ItemAt(menu, index);
  if (!item) return menuItemNotFoundErr;
  return tb::Guarded([&]() -> OSStatus {
    *outString = tb::CFStringFromUtf16(item->text);
    return noErr;
  });
}
