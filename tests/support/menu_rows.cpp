/*
 * Reads a menu back item by item through the Menu Manager into MenuRow records, reduces those to
 * ShownRow values holding only what a screen shows, and parses the desktop's printed script output
 * into the same ShownRow form, so a test can compare the toolbox's menu with what a driver
 * printed. PrintTo writes a ShownRow with the same marks ShownRowsOfScript reads, so a failing
 * comparison prints like the script's own lines.
 */
#include "tests/support/menu_rows.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include <CFString.h>
#include <HostStrings.h>
#include <MacErrors.h>
#include "plugin/menu/file_item.h"

namespace tb::test {

MenuRow MenuRowAt(MenuRef menu, MenuItemIndex index) {
  MenuRow row;
  CFStringRef text = nullptr;
  // The text is kept only when the call succeeds and yields a string; otherwise row.text stays
  // empty. The copy is released once converted to UTF-8.
  if (CopyMenuItemTextAsCFString(menu, index, &text) == noErr && text) {
    row.text = tb::Utf8FromCFString(text);
    CFRelease(text);
  }
  // Starting at 0 means a failing call leaves both attribute flags false.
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
  // Only IconRef-typed icons are expected; the handle is stored as an IconRef either way, and a
  // mismatch is reported with the item's index.
  if (GetMenuItemIconHandle(menu, index, &iconType, &icon) == noErr && icon) {
    EXPECT_EQ(iconType, kMenuIconRefType) << "item " << index;
    row.icon = reinterpret_cast<IconRef>(icon);
  }

  UInt32 size = 0;
  // For hasRecord, the property only has to exist, so its size is all that is asked. For
  // hasProcess, the read must succeed and fill exactly one ProcessSerialNumber.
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

namespace {

// Only these three styles count as shown: any other style bit is masked off in ShownRowsOf.
constexpr Style kShownStyles = bold | italic | outline;

std::string WithoutNul(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\0') out += c;
  return out;
}

}  // namespace

void PrintTo(const ShownRow& row, std::ostream* os) {
  *os << (row.separator ? "separator" : "\"" + row.text + "\"");
  if (!row.enabled) *os << " disabled";
  if (row.style & bold) *os << " bold";
  if (row.style & italic) *os << " italic";
  if (row.style & outline) *os << " outline";
  if (row.submenu) *os << " >";
  if (row.icon) *os << " icon";
}

std::vector<ShownRow> ShownRowsOf(const std::vector<MenuRow>& rows) {
  std::vector<ShownRow> shown;
  for (const MenuRow& row : rows) {
    // A separator's text is dropped, since no screen shows it.
    shown.push_back({row.separator ? "" : WithoutNul(row.text), row.enabled,
                     static_cast<Style>(row.style & kShownStyles), row.separator,
                     row.submenu != nullptr, row.icon != nullptr});
  }
  return shown;
}

std::vector<ShownRow> ShownRowsOfScript(const std::string& printed, int depth) {
  std::vector<ShownRow> rows;
  std::istringstream in(printed);
  const std::string margin(static_cast<size_t>(depth) * 2, ' ');
  bool started = false;
  for (std::string line; std::getline(in, line);) {
    // Example with depth 1: the margin is two spaces, so `  2 "Open" bold` is an item at this
    // depth, `   1 "Sub"` (three spaces) belongs to a submenu and is skipped, and a line with
    // fewer leading spaces after the first item ends the menu. Lines before the first item are
    // skipped.
    bool atDepth = line.starts_with(margin) && line.size() > margin.size() &&
                   std::isdigit(static_cast<unsigned char>(line[margin.size()]));
    if (!atDepth) {
      // Deeper lines are a submenu's items; anything else ends the menu.
      if (started && !line.starts_with(margin + " ")) break;
      continue;
    }
    started = true;
    size_t open = line.find('"');
    size_t close = line.rfind('"');
    // A line without two distinct quotes has no text to read and is skipped.
    if (open == std::string::npos || close == open) continue;
    ShownRow row;
    std::string text = line.substr(open + 1, close - open - 1);
    // The printed escape \0 (a backslash and a zero) is removed, as WithoutNul removes real NUL
    // characters on the toolbox's side.
    for (size_t nul; (nul = text.find("\\0")) != std::string::npos;) text.erase(nul, 2);
    std::istringstream marks(line.substr(close + 1));
    for (std::string mark; marks >> mark;) {
      if (mark == "bold") row.style |= bold;
      if (mark == "italic") row.style |= italic;
      if (mark == "outline") row.style |= outline;
      if (mark == "separator") row.separator = true;
      if (mark == "disabled") row.enabled = false;
      if (mark == "icon") row.icon = true;
      if (mark == ">") row.submenu = true;
    }
    row.text = row.separator ? "" : text;
    rows.push_back(row);
  }
  return rows;
}

}  // namespace tb::test
