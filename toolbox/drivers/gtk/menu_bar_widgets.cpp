// The application's menu bar in the driver's windows: a GtkMenuBar drawn from the toolbox's menu
// bar, choices and key equivalents fed back as the menu bar's own input.
#include <DriverInput.h>

#include <string>

#include "toolbox/drivers/gtk/driver_private.h"
#include "toolbox/host/WindowView.h"

namespace tb::drivers::gtk {
namespace {

std::string Shape(const std::vector<MenuRef>& menus) {
  std::string shape;
  for (MenuRef menu : menus) shape += std::to_string(reinterpret_cast<uintptr_t>(menu)) + "\n";
  return shape;
}

std::shared_ptr<MenuSource> BarSource(Driver::Impl* impl) {
  auto source = std::make_shared<MenuSource>();
  source->point = [](const std::vector<MenuItemIndex>&, MenuRef menu, MenuItemIndex item) {
    return item == 0 ? menu : PointAt(menu, item);
  };
  source->choose = [impl](const std::vector<MenuItemIndex>&, MenuRef menu, MenuItemIndex item) {
    tb::menus::ChooseFromMenuBar(menu, item, CurrentModifiers());
    impl->input = true;
  };
  return source;
}

// Ctrl or Super with a key: the menu bar's item with that key equivalent, before the window's
// controls see the key. Keys no enabled item has go on as usual.
gboolean OnKey(GtkWidget*, GdkEventKey* key, gpointer p) {
  UInt32 modifiers = ModifiersFromGdk(key->state);
  if (!(modifiers & cmdKey)) return FALSE;
  gunichar c = gdk_keyval_to_unicode(key->keyval);
  if (c < 0x20 || c >= 0x10000) return FALSE;
  if (tb::menus::PressMenuBarKey(static_cast<UInt16>(c), modifiers) !=
      tb::menus::MenuBarChoice::sent) {
    return FALSE;
  }
  static_cast<Driver::Impl*>(p)->input = true;
  return TRUE;
}

}  // namespace

GtkWidget* MakeMenuBar(Driver::Impl* impl, GtkWidget* window) {
  g_signal_connect(window, "key-press-event", G_CALLBACK(OnKey), impl);
  return gtk_menu_bar_new();
}

void Driver::Impl::SyncMenuBar(WindowWidgets& widgets) {
  std::vector<MenuRef> menus = tb::windows::MenuBarMenus();
  std::string shape = Shape(menus);
  if (shape != widgets.menuBarShape) {
    widgets.menuBarShape = shape;
    FillMenuBar(widgets.menuBar, menus, BarSource(this));
  } else {
    UpdateMenuBarTitles(widgets.menuBar);
  }
  gtk_widget_set_visible(widgets.menuBar, !menus.empty());
}

}  // namespace tb::drivers::gtk
