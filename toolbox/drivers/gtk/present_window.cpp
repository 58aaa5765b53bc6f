#include <gdk/gdkx.h>

#include "toolbox/drivers/gtk/GtkDriver.h"

namespace tb::drivers::gtk {
namespace {

// A window manager gives a window the keyboard as it maps it; without one, nothing does.
bool NoOneGivesTheKeyboard(GtkWidget* window) {
  GdkScreen* screen = gtk_widget_get_screen(window);
  return GDK_IS_X11_SCREEN(screen) &&
         !gdk_x11_screen_supports_net_wm_hint(screen,
                                              gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW"));
}

gboolean TakeKeyboardOnMap(GtkWidget* window, GdkEvent*, gpointer) {
  g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(TakeKeyboardOnMap),
                                       nullptr);
  // Mapped now: presenting asks X for the focus itself.
  gtk_window_present(GTK_WINDOW(window));
  return FALSE;
}

}  // namespace

void PresentWithKeyboard(GtkWidget* window) {
  if (!gtk_widget_get_mapped(window) && NoOneGivesTheKeyboard(window))
    g_signal_connect(window, "map-event", G_CALLBACK(TakeKeyboardOnMap), nullptr);
  gtk_window_present(GTK_WINDOW(window));
}

}  // namespace tb::drivers::gtk
