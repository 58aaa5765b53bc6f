// For screen drivers and hosts that draw menus and track them: the toolbox's own view of a
// menu, read-only. A driver reads everything from here and keeps no state of its own.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include <CarbonEvents.h>
#include <Menus.h>

namespace tb::menus {

// A property key: creator, then tag.
using PropertyKey = std::pair<OSType, OSType>;
// An item holds a few properties, looked up by key; their bytes (often a few) are kept in place
// when they fit.
struct Property {
  PropertyKey key;
  std::string bytes;
};
using Properties = std::vector<Property>;

struct Item {
  std::u16string text;
  MenuCommand command = 0;
  MenuItemAttributes attributes = 0;  // kMenuItemAttrDisabled doubles as the enabled state
  Style style = normal;
  UInt32 indent = 0;
  CharParameter mark = noMark;
  CharParameter commandKey = 0;
  UInt8 iconNumber = 0;  // from AppendMenu's '^'
  UInt8 iconType = kMenuNoIcon;
  void* icon = nullptr;       // a Handle or an IconRef, by iconType
  MenuRef submenu = nullptr;  // retained while attached
  URefCon refCon = 0;
  Properties properties;

  bool enabled() const { return !(attributes & kMenuItemAttrDisabled); }
  bool separator() const { return attributes & kMenuItemAttrSeparator; }
};

struct Menu {
  MenuID id = 0;
  MenuAttributes attributes = 0;
  std::u16string title;
  bool enabled = true;
  // items[0] is item 1. A deque: a menu listing a large folder grows to tens of thousands of
  // items, one at a time, without moving those it holds.
  std::deque<Item> items;
  Properties properties;  // item 0
};

// The menu behind a live MenuRef, or nullptr for a null or disposed one.
const Menu* View(MenuRef menu);

}  // namespace tb::menus
