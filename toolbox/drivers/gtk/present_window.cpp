/*
 * Brings driver windows to the front with the keyboard focus on X11. PresentInFront keeps a dialog
 * above others and makes it transient for the window the window manager reports as active, then
 * hands it to PresentWithKeyboard. That function presents the window. If the window is not yet
 * mapped and the X11 screen lacks the _NET_ACTIVE_WINDOW hint, it first hooks map-event so that
 * TakeKeyboardOnMap presents it again once it is mapped.
 */
#include <gdk/gdkx.h>

#include "toolbox/drivers/gtk/GtkDriver.h"

namespace tb::drivers::gtk {
namespace {

// A window manager gives a window the keyboard as it maps it; without one, nothing does.
bool NoOneGivesTheKeyboard(GtkWidget* window) {
  GdkScreen* screen = gtk_widget_get_screen(window);
  // On any screen other than X11 this is false, so no map hook is added.
  return GDK_IS_X11_SCREEN(screen) &&
         !gdk_x11_screen_supports_net_wm_hint(screen,
                                              gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW"));
}

gboolean TakeKeyboardOnMap(GtkWidget* window, GdkEvent*, gpointer) {
  // It unhooks itself first, so each hook presents the window only once.
  g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(TakeKeyboardOnMap),
                                       nullptr);
  // Mapped now: presenting asks X for the focus itself.
  gtk_window_present(GTK_WINDOW(window));
  return FALSE;
}

// The window the window manager says is active (_NET_ACTIVE_WINDOW), if any.
GdkWindow* ActiveWindow(GdkScreen* screen) {
  if (!GDK_IS_X11_SCREEN(screen)) return nullptr;
  GdkWindow* root = gdk_screen_get_root_window(screen);
  GdkAtom type = nullptr;
  gint format = 0, length = 0;
  guchar* data = nullptr;
  // Reads one 32-bit item without deleting the property; a missing property gives null.
  if (!gdk_property_get(root, gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW"),
                        gdk_atom_intern_static_string("WINDOW"), 0, 1, FALSE, &type, &format,
                        &length, &data)) {
    return nullptr;
  }
  // GDK hands format-32 items back as longs, so the byte length must cover one long; otherwise the
  // xid is 0.
  Window xid = format == 32 && length >= static_cast<gint>(sizeof(long))
                   ? static_cast<Window>(*reinterpret_cast<long*>(data))
                   : 0;
  g_free(data);
  if (xid == 0) return nullptr;
  // The trap turns an X error from a window that has already gone into a null result.
  gdk_x11_display_error_trap_push(gdk_screen_get_display(screen));
  GdkWindow* window = gdk_x11_window_foreign_new_for_display(gdk_screen_get_display(screen), xid);
  gdk_x11_display_error_trap_pop_ignored(gdk_screen_get_display(screen));
  return window;
}

}  // namespace

void PresentInFront(GtkWidget* dialog) {
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  if (GdkWindow* active = ActiveWindow(gtk_widget_get_screen(dialog))) {
    gtk_widget_realize(dialog);
    GdkWindow* own = gtk_widget_get_window(dialog);
    // The dialog is never made transient for itself.
    if (own && own != active) gdk_window_set_transient_for(own, active);
    g_object_unref(active);
  }
  PresentWithKeyboard(dialog);
}

void PresentWithKeyboard(GtkWidget* window) {
  if (!gtk_widget_get_mapped(window) && NoOneGivesTheKeyboard(window))
    g_signal_connect(window, "map-event", G_CALLBACK(TakeKeyboardOnMap), nullptr);
  gtk_window_present(GTK_WINDOW(window));
}

}  // namespace tb::drivers::gtk
