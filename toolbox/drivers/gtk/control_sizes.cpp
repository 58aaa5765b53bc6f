// Sizes the driver gives widgets so that they fit the frames the interface file draws for them,
// and looks the theme leaves out.
#include <algorithm>

#include "toolbox/drivers/gtk/driver_private.h"

namespace tb::drivers::gtk {

void FitEntryToWidth(GtkEntry* entry, int width) {
  // Without a width in characters an entry asks for 150 pixels, more than a short code field's
  // frame. Its width grows by one character's pixels a character over its padding and border;
  // both are measured on entries of their own, as a widget keeps the size it first reported.
  auto widthFor = [](int chars) {
    GtkWidget* probe = g_object_ref_sink(gtk_entry_new());
    gtk_entry_set_width_chars(GTK_ENTRY(probe), chars);
    gtk_widget_show(probe);  // a hidden widget measures nothing
    int minimum = 0, natural = 0;
    gtk_widget_get_preferred_width(probe, &minimum, &natural);
    gtk_widget_destroy(probe);
    g_object_unref(probe);
    return minimum;
  };
  int one = widthFor(1);
  int perChar = std::max(1, (widthFor(11) - one) / 10);
  gtk_entry_set_width_chars(entry, std::max(1, 1 + (width - one) / perChar));
}

void ShowInactiveBox(GtkWidget* widget, const tb::windows::ControlView& control) {
  if (control.kind != kControlKindCheckBox && control.kind != kControlKindRadioButton) return;
  // Themes (Adwaita among them) show a disabled check box by greying its title and leave a
  // ticked box as bright as ever: one without a title would look usable.
  bool dim = control.title.empty() && !gtk_widget_get_sensitive(widget);
  gtk_widget_set_opacity(widget, dim ? 0.5 : 1.0);
}

}  // namespace tb::drivers::gtk
