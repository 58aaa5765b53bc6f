#include <CarbonEvents.h>
#include <DriverInput.h>
#include <MacErrors.h>

#include <MainContextWait.h>
#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include "toolbox/drivers/gtk/driver_private.h"
#include "toolbox/host/MenuView.h"

namespace tb::drivers::gtk {
namespace {

// The loop also serves Apple events between waits: never block longer than this.

bool OnWayland() {
#ifdef GDK_WINDOWING_WAYLAND
  return GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default());
#else
  return false;
#endif
}

// A Wayland client places a menu only against a window of its own, and the compositor shows it
// only in answer to the person's own click or key there: a pop-up asked for with no window to
// open from (from the command line, for another program's click) comes as a small window of
// its own whose one menu is the pop-up, opened with a click or F10. Not resizable, so that
// tiling compositors float it.
GtkWidget* MenuWindowFor(GtkWidget* menu) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Vantorel");
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), TRUE);
  GtkWidget* bar = gtk_menu_bar_new();
  GtkWidget* opener = gtk_menu_item_new_with_mnemonic("_Menu");
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(opener), menu);
  gtk_menu_shell_append(GTK_MENU_SHELL(bar), opener);
  gtk_container_add(GTK_CONTAINER(window), bar);
  gtk_widget_show_all(window);
  return window;
}

void PopUpAtPointer(GtkWidget* menu) {
  if (GdkEvent* event = gtk_get_current_event()) {
    gtk_menu_popup_at_pointer(GTK_MENU(menu), event);
    gdk_event_free(event);
    return;
  }
  // Nothing triggered the menu (a pop-up asked for from the command line): GTK's placement
  // needs an event, the older call places the menu at the pointer by itself.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_menu_popup(GTK_MENU(menu), nullptr, nullptr, nullptr, nullptr, 0, GDK_CURRENT_TIME);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

}  // namespace

bool Driver::PlacesMenusAtPointer() const {
  return !OnWayland();
}

UInt32 CurrentModifiers() {
  GdkModifierType state = GdkModifierType(0);
  gtk_get_current_event_state(&state);
  return ModifiersFromGdk(state);
}

UInt32 ModifiersFromGdk(guint state) {
  UInt32 modifiers = 0;
  if (state & (GDK_SUPER_MASK | GDK_MOD4_MASK | GDK_CONTROL_MASK)) modifiers |= cmdKey;
  if (state & GDK_SHIFT_MASK) modifiers |= shiftKey;
  if (state & GDK_MOD1_MASK) modifiers |= optionKey;
  if (state & GDK_LOCK_MASK) modifiers |= alphaLock;
  return modifiers;
}

Driver::Driver() : impl_(std::make_unique<Impl>()) {}

Driver::~Driver() {
  if (impl_->openWidget) {
    gtk_widget_destroy(impl_->openWidget);
    g_object_unref(impl_->openWidget);
  }
  while (!impl_->windows.empty()) impl_->Destroy(impl_->windows.begin()->first);
}

void Driver::SetMenuDone(std::function<void(const MenuOutcome&)> done) {
  impl_->menuDone = std::move(done);
}

void Driver::MenuOpened(MenuRef menu) {
  MenuClosed(impl_->openMenu);
  Impl* impl = impl_.get();
  auto source = std::make_shared<MenuSource>();
  source->point = [](const std::vector<MenuItemIndex>&, MenuRef menu, MenuItemIndex item) {
    return PointAt(menu, item);
  };
  source->choose = [impl, root = menu](const std::vector<MenuItemIndex>&, MenuRef menu,
                                       MenuItemIndex item) {
    tb::events::SetCurrentKeyModifiers(CurrentModifiers());
    impl->outcome = {root, menu, item, eventNotHandledErr};
    MenuCommand command = 0;
    GetMenuItemCommandID(menu, item, &command);
    if (command != 0) impl->outcome.commandResult = tb::menus::SendCommandProcess(menu, item);
    impl->input = true;
  };
  impl->openMenu = menu;
  impl->outcome = {menu, nullptr, 0, eventNotHandledErr};
  impl->menuEnded = false;
  impl->openWidget = BuildMenu(menu, source);
  // GTK deactivates the menu before it activates the chosen item: the outcome is read once the
  // loop has gone round.
  g_signal_connect(impl->openWidget, "deactivate", G_CALLBACK(+[](GtkMenuShell*, gpointer p) {
                     auto* impl = static_cast<Impl*>(p);
                     impl->input = true;
                     g_idle_add(
                         [](gpointer p) -> gboolean {
                           auto* impl = static_cast<Impl*>(p);
                           impl->menuEnded = true;
                           return G_SOURCE_REMOVE;
                         },
                         impl);
                   }),
                   impl);
  if (OnWayland() && !gtk_get_current_event_device()) {
    impl->menuWindow = MenuWindowFor(impl->openWidget);
    // Its menu ends when its menu bar lets go (a choice, or Escape), or when it is closed.
    GtkWidget* bar = gtk_bin_get_child(GTK_BIN(impl->menuWindow));
    g_signal_connect(bar, "deactivate", G_CALLBACK(+[](GtkMenuShell*, gpointer p) {
                       auto* impl = static_cast<Impl*>(p);
                       if (impl->openWidget) g_signal_emit_by_name(impl->openWidget, "deactivate");
                     }),
                     impl);
    g_signal_connect(impl->menuWindow, "delete-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer p) {
                       auto* impl = static_cast<Impl*>(p);
                       if (impl->openWidget) g_signal_emit_by_name(impl->openWidget, "deactivate");
                       return TRUE;  // the menu's end takes the window away
                     }),
                     impl);
  } else {
    PopUpAtPointer(impl->openWidget);
  }
}

void Driver::MenuClosed(MenuRef menu) {
  if (!menu || menu != impl_->openMenu) return;
  impl_->openMenu = nullptr;
  impl_->menuEnded = false;
  if (GtkWidget* widget = std::exchange(impl_->openWidget, nullptr)) {
    g_signal_handlers_disconnect_matched(widget, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                         impl_.get());
    gtk_widget_destroy(widget);
    g_object_unref(widget);
  }
  if (GtkWidget* window = std::exchange(impl_->menuWindow, nullptr)) {
    for (GtkWidget* w : {window, gtk_bin_get_child(GTK_BIN(window))})
      if (w)
        g_signal_handlers_disconnect_matched(w, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                             impl_.get());
    gtk_widget_destroy(window);
  }
}

void Driver::WaitForInput(EventTimeout maxSeconds) {
  impl_->input = false;
  // Handlers enable and disable menus as they go: the titles show it by the next wait.
  for (auto& [window, widgets] : impl_->windows) UpdateMenuBarTitles(widgets.menuBar);
  // Asleep until the person acts, a timer is due or a descriptor of the loop's source (Apple
  // events from other processes) is ready: an idle desktop does not wake.
  tb::events::WaitInMainContext(maxSeconds,
                                [impl = impl_.get()] { return impl->input || impl->menuEnded; });
  // The host hears of the menu's end from here, outside GTK's signal handling, so that it may
  // dispose of the menu and its widgets.
  if (impl_->menuEnded && impl_->openMenu) {
    impl_->menuEnded = false;
    MenuOutcome outcome = impl_->outcome;
    if (impl_->menuDone) impl_->menuDone(outcome);
  }
}

GtkWidget* Driver::MenuWidget(MenuRef menu) const {
  if (GtkWidget* found = FindMenuWidget(impl_->openWidget, menu)) return found;
  return FindMenuWidget(impl_->popupWidget, menu);
}

GtkWidget* Driver::WindowWidget(WindowRef window) const {
  auto it = impl_->windows.find(window);
  return it == impl_->windows.end() ? nullptr : it->second.window;
}

GtkWidget* Driver::ControlWidget(ControlRef control) const {
  for (const auto& [ref, widgets] : impl_->windows) {
    auto it = widgets.controls.find(control);
    if (it != widgets.controls.end()) return it->second.input;
  }
  return nullptr;
}

void Driver::WindowChanged(WindowRef window) {
  impl_->Sync(window);
}

void Driver::WindowClosed(WindowRef window) {
  impl_->Destroy(window);
}

void Driver::MenuBarChanged() {
  for (auto& [window, widgets] : impl_->windows) impl_->SyncMenuBar(widgets);
}

GtkWidget* Driver::MenuBarWidget(WindowRef window) const {
  auto it = impl_->windows.find(window);
  return it == impl_->windows.end() ? nullptr : it->second.menuBar;
}

}  // namespace tb::drivers::gtk
