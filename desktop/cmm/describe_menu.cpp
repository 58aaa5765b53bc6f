#include <cstdio>
#include <set>

#include <CFString.h>
#include <FourCharCodes.h>
#include <HostStrings.h>
#include <MacErrors.h>
#include <MenuView.h>
#include <QuickdrawText.h>
#include "desktop/cmm/describe_menu.h"
#include "desktop/cmm/plugin_host.h"

namespace desktop::cmm {
namespace {

std::string CommandText(MenuCommand command) {
  if (command == 0) return "";
  std::string code = tb::FourCCText(command);
  bool printable = true;
  for (char c : code) printable = printable && c >= 0x20 && c < 0x7F;
  return printable && command > 0xFFFF ? "'" + code + "'" : std::to_string(command);
}

// Read from the toolbox's own view of the menu: a printed menu of a large folder has tens of
// thousands of items, and each accessor call would look the menu up again.
void Describe(MenuRef menu, int depth, bool numbered, std::set<MenuRef>& open, std::string& out) {
  const tb::menus::Menu* view = tb::menus::View(menu);
  if (!view || !open.insert(menu).second) return;  // a menu inside itself is shown once
  const auto& items = view->items;
  for (size_t i = 0; i < items.size(); ++i) {
    const tb::menus::Item& item = items[i];
    out.append(static_cast<size_t>(depth) * 2, ' ');
    if (numbered) out += std::to_string(i + 1) + " ";
    out.append(static_cast<size_t>(item.indent) * 2, ' ');
    out += '"';
    out += tb::EscapeForLine(tb::Utf8FromUtf16(item.text), '"');
    out += '"';
    if (auto c = CommandText(item.command); !c.empty()) out += "  [" + c + "]";
    if (item.style & bold) out += "  bold";
    if (item.style & italic) out += "  italic";
    if (item.style & outline) out += "  outline";
    if (item.separator()) out += "  separator";
    if (!item.enabled()) out += "  disabled";
    if (item.icon) out += "  icon";
    if (item.submenu) out += "  >";
    out += '\n';
    Describe(item.submenu, depth + 1, numbered, open, out);
  }
  open.erase(menu);
}

}  // namespace

std::string DescribeMenu(MenuRef menu) {
  std::string out;
  std::set<MenuRef> open;
  Describe(menu, 0, false, open, out);
  return out;
}

std::string DescribeMenuNumbered(MenuRef menu, int depth) {
  std::string out;
  std::set<MenuRef> open;
  Describe(menu, depth, true, open, out);
  return out;
}

}  // namespace desktop::cmm
