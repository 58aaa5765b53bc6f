// The GTK driver as a module the toolbox loads when an application is started with
// VANTOREL_DRIVER=gtk, so that no application links GTK for it and headless runs never load it.
#include <gtk/gtk.h>

#include "GtkDriver.h"

extern "C" __attribute__((visibility("default"))) tb::drivers::ScreenDriver*
VantorelCreateScreenDriver() {
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;  // no display to show anything on
  return new tb::drivers::gtk::Driver();
}
