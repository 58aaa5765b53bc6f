// Thunar's menu items (thunarx-3) for the shared GTK file managers' menu template: Thunar
// builds its whole menu before it shows it, makes a widget of every item first, and has no
// separators for extensions (an empty, dimmed row keeps the groups apart).
#pragma once

#include "thunarx_c.h"

#include "gobject_menu.h"

namespace vantorel::thunar {

struct Thunar {
  using Item = ThunarxMenuItem;
  using Menu = ThunarxMenu;
  using FileInfo = ThunarxFileInfo;
  // Asked at the right-click (three times), with no way to say the items changed: it waits
  // that long once; past that the item opens the service's own pop-up, and the answer is
  // taken at the next asking.
  static constexpr int kWaitMs = 200;
  static constexpr bool kToldOfChanges = false;
  static void ItemsUpdated(gpointer) {}
  static Item* NewItem(const char* name, const char* label, const char* tooltip, const char* icon) {
    return thunarx_menu_item_new(name, label, tooltip, icon);
  }
  static Item* NewSeparator(const char* name) {
    Item* item = thunarx_menu_item_new(name, "", nullptr, nullptr);
    thunarx_menu_item_set_sensitive(item, FALSE);
    return item;
  }
  static Menu* NewMenu() { return thunarx_menu_new(); }
  static void Append(Menu* menu, Item* item) { thunarx_menu_append_item(menu, item); }
  static void SetSubmenu(Item* item, Menu* menu) { thunarx_menu_item_set_menu(item, menu); }
  static GFile* Location(FileInfo* info) { return thunarx_file_info_get_location(info); }
};
using ThunarMenu = hosts::GObjectMenu<Thunar>;

}  // namespace vantorel::thunar
