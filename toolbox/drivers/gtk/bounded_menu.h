// A GtkMenu that never asks for more height than the tallest monitor has.
#pragma once

#include <gtk/gtk.h>

namespace tb::drivers::gtk {

// GTK scrolls a menu taller than the screen, but first sizes its window to every item: past
// 32,767 pixels X cannot make that window. This menu asks for no more than a screen's height
// and leaves the rest to GTK's scrolling.
GtkWidget* NewBoundedMenu();

}  // namespace tb::drivers::gtk
