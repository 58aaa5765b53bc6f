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

// The text made so far; given a file, it is written there as it grows, so that a printed menu
// of a large folder is never held whole.
struct Lines {
  std::string text;
  std::FILE* file = nullptr;
  bool any = false;

  void Ended() {
    any = true;
    if (file && text.size() >= 64 * 1024) Flush();
  }
  void Flush() {
    if (file) std::fwrite(text.data(), 1, text.size(), file);
    text.clear();
  }
};

// Read from the toolbox's own view of the menu: a printed menu of a large folder has tens of
// thousands of items, and each accessor call would look the menu up again.
void Describe(MenuRef menu, int depth, bool numbered, std::set<MenuRef>& open, Lines& lines) {
  const tb::menus::Menu* view = tb::menus::View(menu);
  if (!view || !open.insert(menu).second) return;  // a menu inside itself is shown once
  const auto& items = view->items;
  std::string& out = lines.text;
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
    lines.Ended();
    Describe(item.submenu, depth + 1, numbered, open, lines);
  }
  open.erase(menu);
}

}  // namespace

std::string DescribeMenu(MenuRef menu) {
  Lines lines;
  std::set<MenuRef> open;
  Describe(menu, 0, false, open, lines);
  return std::move(lines.text);
}

std::string DescribeMenuNumbered(MenuRef menu, int depth) {
  Lines lines;
  std::set<MenuRef> open;
  Describe(menu, depth, true, open, lines);
  return std::move(lines.text);
}

bool PrintMenu(MenuRef menu, std::FILE* file) {
  Lines lines;
  lines.file = file;
  std::set<MenuRef> open;
  Describe(menu, 0, false, open, lines);
  lines.Flush();
  return lines.any;
}

}  // namespace desktop::cmm
