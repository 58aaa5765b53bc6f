// A menu read back item by item through the Menu Manager's public calls, as a user or a
// window's handler would see it: text, state, style, indentation, icon and submenu, and the
// records the plug-in keeps on a file item.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include <IconServices.h>
#include <MacTypes.h>
#include <Menus.h>

namespace tb::test {

struct MenuRow {
  std::string text;  // as the Menu Manager keeps it, a separator's too
  bool separator = false;
  MenuCommand command = 0;
  bool enabled = true;
  Style style = 0;
  UInt32 indent = 0;
  MenuRef submenu = nullptr;
  bool parentChoosable = false;
  IconRef icon = nullptr;
  bool hasRecord = false;   // the plug-in's record of a file or folder
  bool hasProcess = false;  // the plug-in's record of a running application, in `process`
  ProcessSerialNumber process = {};
};

// What a screen shows of an item, whichever driver shows it: the text (without NUL characters,
// which no screen shows, and none for a separator), the enabled state, the bold, italic and
// outline styles, and whether it is a separator, opens a submenu and has an icon.
struct ShownRow {
  std::string text;
  bool enabled = true;
  Style style = 0;
  bool separator = false;
  bool submenu = false;
  bool icon = false;
  bool operator==(const ShownRow&) const = default;
};
void PrintTo(const ShownRow& row, std::ostream* os);

// Item `index` (from 1) of `menu`.
MenuRow MenuRowAt(MenuRef menu, MenuItemIndex index);
// Every item of `menu`, in order.
std::vector<MenuRow> MenuRowsOf(MenuRef menu);

// What a screen shows of the toolbox's rows.
std::vector<ShownRow> ShownRowsOf(const std::vector<MenuRow>& rows);
// The items at `depth` of a menu as the desktop's script mode prints it (a line per item:
// its number, its text in quotes, then its marks), up to the next line of a lower depth.
std::vector<ShownRow> ShownRowsOfScript(const std::string& printed, int depth);

}  // namespace tb::test
