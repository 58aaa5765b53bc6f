// AppendMenu and InsertMenuItem: item texts with the classic metacharacters.
#include <PascalStrings.h>
#include "toolbox/core/guard.h"
#include "toolbox/menus/menu_store.h"

using tb::menus::Item;

namespace {

// Maps the letter after '<' to a style bit. Any other letter gives normal, which adds nothing when
// ORed into the item's style.
Style StyleOf(unsigned char code) {
  switch (code) {
    case 'B':
      return bold;
    case 'I':
      return italic;
    case 'U':
      return underline;
    case 'O':
      return outline;
    case 'S':
      return shadow;
    case 'C':
      return condense;
    case 'E':
      return extend;
    default:
      return normal;
  }
}

// One item's definition, metacharacters read and removed.
Item ParseItem(std::string_view definition) {
  Item item;
  std::string text;
  for (size_t i = 0; i < definition.size(); ++i) {
    unsigned char c = definition[i];
    // A metacharacter in the last position has no argument. It is dropped from the text, and
    // nothing is read past the end.
    bool hasArgument = i + 1 < definition.size();
    switch (c) {
      case '(':
        item.attributes |= kMenuItemAttrDisabled;
        break;
      case '!':
        if (hasArgument) item.mark = static_cast<unsigned char>(definition[++i]);
        break;
      case '<':
        // Styles accumulate, so "<B<I" sets both bold and italic.
        if (hasArgument) item.style |= StyleOf(definition[++i]);
        break;
      case '/':
        if (hasArgument) item.commandKey = static_cast<unsigned char>(definition[++i]);
        break;
      case '^':
        // The icon number is the argument's character code less '0', so "^3" gives icon 3.
        if (hasArgument) item.iconNumber = static_cast<unsigned char>(definition[++i]) - '0';
        break;
      // Worked example: "(Open/O" gives the text "Open", disabled, with command key 'O'; every
      // character that is not a metacharacter or its argument is kept.
      default:
        text.push_back(static_cast<char>(c));
    }
  }
  // Only a text of exactly "-", after the metacharacters are removed, becomes a separator, and a
  // separator is always disabled as well.
  if (text == "-") item.attributes |= kMenuItemAttrSeparator | kMenuItemAttrDisabled;
  item.text = tb::Utf16FromMacRoman(text);
  return item;
}

std::vector<Item> ParseItems(ConstStr255Param data) {
  std::vector<Item> items;
  std::string_view rest = tb::PascalView(data);
  while (true) {
    // Items are split on ';' or a carriage return. "A;B" gives two items, a trailing ';' gives a
    // last empty item, and an empty string gives one empty item.
    size_t end = rest.find_first_of(";\r");
    items.push_back(ParseItem(rest.substr(0, end)));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return items;
}

}  // namespace

void AppendMenu(MenuRef menu, ConstStr255Param data) {
  if (!tb::menus::Live(menu) || !data) return;
  auto& items = menu->menu.items;
  tb::GuardedVoid([&] {
    for (Item& item : ParseItems(data)) {
      // At 0xFFFF items the loop stops, and the rest of the parsed items are dropped without an
      // error.
      if (items.size() >= 0xFFFF) break;  // item indexes are 16-bit
      items.push_back(std::move(item));
    }
  });
}

void InsertMenuItem(MenuRef menu, ConstStr255Param itemString, short afterItem) {
  if (!tb::menus::Live(menu) || !itemString) return;
  auto& items = menu->menu.items;
  tb::GuardedVoid([&] {
    // A negative afterItem inserts at the front and one past the end inserts last. at advances
    // after each insert, so the items of one string keep their order.
    size_t at = afterItem < 0 ? 0 : std::min<size_t>(afterItem, items.size());
    for (Item& item : ParseItems(itemString)) {
      if (items.size() >= 0xFFFF) break;
      items.insert(items.begin() + at++, std::move(item));
    }
  });
}
