// Item properties: bytes stored under a creator and a tag.
#include <algorithm>
#include <cstring>

#include "toolbox/core/guard.h"
#include "toolbox/menus/menu_store.h"

using tb::menus::Properties;

namespace {

// The property table of an item (item 0: the menu's own), or the call's error.
OSStatus TableOf(MenuRef menu, MenuItemIndex index, Properties** out) {
  // Index 0 selects the menu's own table, so menu-level properties use the same calls as items.
  // Any other index must name an existing 1-based item, or the call returns menuItemNotFoundErr.
  if (!tb::menus::Live(menu)) return paramErr;
  if (index == 0) {
    *out = &menu->menu.properties;
    return noErr;
  }
  tb::menus::Item* item = tb::menus::ItemAt(menu, index);
  if (!item) return menuItemNotFoundErr;
  *out = &item->properties;
  return noErr;
}

// A linear scan on the creator and tag pair. A table holds at most one entry per pair, because
// SetMenuItemProperty overwrites a match instead of appending another.
Properties::iterator Find(Properties& table, OSType creator, OSType tag) {
  return std::find_if(table.begin(), table.end(), [&](const tb::menus::Property& p) {
    return p.key.first == creator && p.key.second == tag;
  });
}

}  // namespace

OSStatus SetMenuItemProperty(MenuRef menu, MenuItemIndex item, OSType propertyCreator,
                             OSType propertyTag, UInt32 propertySize, const void* propertyData) {
  // A null pointer is allowed only with size 0; the property then exists and holds no bytes.
  if (propertySize > 0 && !propertyData) return paramErr;
  // Only the creator must be nonzero; a tag of 0 is accepted.
  if (propertyCreator == 0) return menuPropertyInvalidErr;
  Properties* table;
  if (OSStatus err = TableOf(menu, item, &table); err != noErr) return err;
  auto bytes = static_cast<const unsigned char*>(propertyData);
  return tb::Guarded([&]() -> OSStatus {
    auto found = Find(*table, propertyCreator, propertyTag);
    if (found == table->end()) {
      // Items that hold one property mostly hold a second.
      if (table->empty()) table->reserve(2);
      // A new pair is appended with empty bytes and then filled by the same assign as an existing
      // entry.
      found = table->insert(table->end(), {{propertyCreator, propertyTag}, {}});
    }
    // The whole value is replaced, so writing fewer bytes than before shrinks it.
    found->bytes.assign(reinterpret_cast<const char*>(bytes), propertySize);
    return noErr;
  });
}

OSStatus GetMenuItemProperty(MenuRef menu, MenuItemIndex item, OSType propertyCreator,
                             OSType propertyTag, UInt32 bufferSize, UInt32* actualSize,
                             void* propertyBuffer) {
  Properties* table;
  if (OSStatus err = TableOf(menu, item, &table); err != noErr) return err;
  auto found = Find(*table, propertyCreator, propertyTag);
  if (found == table->end()) return menuPropertyNotFoundErr;
  const auto& bytes = found->bytes;
  // At most bufferSize bytes are copied, and a short buffer is not an error. With 10 bytes stored
  // and bufferSize 4, 4 bytes are copied and actualSize is 4. GetMenuItemPropertySize gives the
  // full length.
  size_t n = std::min<size_t>(bufferSize, bytes.size());
  // A null buffer is accepted when nothing would be copied, either because bufferSize is 0 or
  // because the value is empty.
  if (n && !propertyBuffer) return paramErr;
  if (n) std::memcpy(propertyBuffer, bytes.data(), n);
  // Reports the count copied, not the stored length.
  if (actualSize) *actualSize = static_cast<UInt32>(n);
  return noErr;
}

OSStatus GetMenuItemPropertySize(MenuRef menu, MenuItemIndex item, OSType propertyCreator,
                                 OSType propertyTag, UInt32* size) {
  if (!size) return paramErr;
  Properties* table;
  if (OSStatus err = TableOf(menu, item, &table); err != noErr) return err;
  auto found = Find(*table, propertyCreator, propertyTag);
  if (found == table->end()) return menuPropertyNotFoundErr;
  *size = static_cast<UInt32>(found->bytes.size());
  return noErr;
}

OSStatus RemoveMenuItemProperty(MenuRef menu, MenuItemIndex item, OSType propertyCreator,
                                OSType propertyTag) {
  Properties* table;
  if (OSStatus err = TableOf(menu, item, &table); err != noErr) return err;
  auto found = Find(*table, propertyCreator, propertyTag);
  if (found == table->end()) return menuPropertyNotFoundErr;
  // Erasing from the vector shifts later entries down; no order between properties is relied on.
  table->erase(found);
  return noErr;
}
