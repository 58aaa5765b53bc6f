#include "tests/support/menu_rows.h"

#include <gtest/gtest.h>

#include <CFString.h>
#include <HostStrings.h>
#include <MacErrors.h>
#include "plugin/menu/file_item.h"

namespace tb::test {

MenuRow MenuRowAt(MenuRef menu, MenuItemIndex index) {
  MenuRow row;
  CFStringRef text = nullptr;
  if (CopyMenuItemTextAsCFString(menu, index, &text) == noErr && text) {
    row.text = tb::Utf8FromCFString(text);
    CFRelease(text);
  }
  MenuItemAttributes attributes = 0;
  GetMenuItemAttributes(menu, index, &attributes);
  row.separator = attributes & kMenuItemAttrSeparator;
  row.parentChoosable = attributes & kMenuItemAttrSubmenuParentChoosable;
  GetMenuItemCommandID(menu, index, &row.command);
  row.enabled = IsMenuItemEnabled(menu, index);
  GetItemStyle(menu, index, &row.style);
  GetMenuItemIndent(menu, index, &row.indent);
  GetMenuItemHierarchicalMenu(menu, index, &row.submenu);

  UInt8 iconType = 0;
  Handle icon = nullptr;
  if (GetMenuItemIconHandle(menu, index, &iconType, &icon) == noErr && icon) {
    EXPECT_EQ(iconType, kMenuIconRefType) << "item " << index;
    row.icon = reinterpret_cast<IconRef>(icon);
  }

  UInt32 size = 0;
  row.hasRecord =
      GetMenuItemPropertySize(menu, index, kItemPropCreator, kItemPropVolume, &size) == noErr;
  row.hasProcess = GetMenuItemProperty(menu, index, kItemPropCreator, kItemPropProcess,
                                       sizeof row.process, &size, &row.process) == noErr &&
                   size == sizeof row.process;
  return row;
}

std::vector<MenuRow> MenuRowsOf(MenuRef menu) {
  std::vector<MenuRow> rows;
  // Counted in an int: a full menu's last index is the largest a MenuItemIndex holds.
  const int count = CountMenuItems(menu);
  for (int i = 1; i <= count; ++i) rows.push_back(MenuRowAt(menu, static_cast<MenuItemIndex>(i)));
  return rows;
}

void PrintTo(const ShownRow& row, std::ostream* os) {
  *os << (row.separator ? "separator" : "\"" + row.text + "\"");
  if (!row.enabled) *os << " disabled";
  if (row.style & bold) *os << " bold";
  if (row.style & italic) *os << " italic";
  if (row.style & outline) *os << " outline";
  if (row.submenu) *os << " >";
  if (row.icon) *os << " icon";
}

}  // namespace tb::test
