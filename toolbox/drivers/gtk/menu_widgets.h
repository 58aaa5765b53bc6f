// GTK menus drawn from the toolbox's menu views, shared by contextual menus and pop-up buttons.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <Menus.h>

namespace tb::drivers::gtk {

// What a shown menu tells its owner. `path` leads from the root menu to the item (1-based).
struct MenuSource {
  // The pointer reached the item: returns the submenu the item has now (nullptr: none), which
  // is then drawn afresh, so that what the handlers built is what the user sees.
  std::function<MenuRef(const std::vector<MenuItemIndex>& path, MenuRef menu, MenuItemIndex item)>
      point;
  // The user chose the item.
  std::function<void(const std::vector<MenuItemIndex>& path, MenuRef menu, MenuItemIndex item)>
      choose;
};

// A GtkMenu (floating reference sunk: the caller owns one reference) showing `menu`.
GtkWidget* BuildMenu(MenuRef menu, std::shared_ptr<MenuSource> source);
// Fills a GtkMenuBar with a title per menu. A title's menu is drawn afresh from the toolbox
// each time it opens, through `source->point` with item 0 (which returns that menu).
void FillMenuBar(GtkWidget* bar, const std::vector<MenuRef>& menus,
                 const std::shared_ptr<MenuSource>& source);
// The titles' texts and enabled states as the toolbox has them now.
void UpdateMenuBarTitles(GtkWidget* bar);
// The submenu the item has once the toolbox was told the pointer reached it (nullptr: none):
// kEventMenuTargetItem lets the handlers fill it first.
MenuRef PointAt(MenuRef menu, MenuItemIndex item);
// The GtkMenu drawn for `menu` below `root` (root included), or nullptr.
GtkWidget* FindMenuWidget(GtkWidget* root, MenuRef menu);

// Text for GTK from the toolbox's UTF-16, without NUL characters (GTK strings end at one).
std::string Utf8(const std::u16string& text);

}  // namespace tb::drivers::gtk
