// An item's text as another program's menu shows it: one line of printable text, as long as
// the desktop's own menus show it.
#pragma once

#include <string>
#include <string_view>

namespace desktop::menu_service {

// The desktop's menus cut longer texts in the middle.
inline constexpr size_t kWidestLabelChars = 48;

// The text with control characters (a name's tab, newline or escape) and anything not UTF-8
// shown as U+FFFD.
std::string PrintableText(std::string_view text);
// The same, cut in the middle to kWidestLabelChars characters.
std::string ShownText(std::string_view text);
// Whether ShownText cuts the text (the whole of it then goes in the item's tooltip).
bool IsCut(std::string_view text);

}  // namespace desktop::menu_service
