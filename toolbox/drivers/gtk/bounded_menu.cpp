/*
 * Defines a GObject subclass of GtkMenu whose two height queries first ask GtkMenu and then cap
 * both the minimum and the natural height at the tallest monitor's height. Width queries are left
 * as GtkMenu answers them. NewBoundedMenu creates an instance.
 */
#include "toolbox/drivers/gtk/bounded_menu.h"

#include <algorithm>

namespace tb::drivers::gtk {
namespace {

struct BoundedMenu {
  GtkMenu parent;
};
struct BoundedMenuClass {
  GtkMenuClass parent;
};

G_DEFINE_TYPE(BoundedMenu, bounded_menu, GTK_TYPE_MENU)

int TallestMonitor(GtkWidget* widget) {
  GdkDisplay* display = gtk_widget_get_display(widget);
  int tallest = 0;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkRectangle area;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
    tallest = std::max(tallest, area.height);
  }
  // With no monitor reporting a height, the cap falls back to 32,767 pixels, the most X can make.
  return tallest > 0 ? tallest : 32767;
}

// Either out-pointer may be null, and only the ones given are capped.
void Bound(GtkWidget* widget, gint* minimum, gint* natural) {
  int most = TallestMonitor(widget);
  if (minimum) *minimum = std::min(*minimum, most);
  if (natural) *natural = std::min(*natural, most);
}

void PreferredHeight(GtkWidget* widget, gint* minimum, gint* natural) {
  GTK_WIDGET_CLASS(bounded_menu_parent_class)->get_preferred_height(widget, minimum, natural);
  Bound(widget, minimum, natural);
}

void PreferredHeightForWidth(GtkWidget* widget, gint width, gint* minimum, gint* natural) {
  GTK_WIDGET_CLASS(bounded_menu_parent_class)
      ->get_preferred_height_for_width(widget, width, minimum, natural);
  Bound(widget, minimum, natural);
}

void bounded_menu_class_init(BoundedMenuClass* klass) {
  GtkWidgetClass* widget = GTK_WIDGET_CLASS(klass);
  widget->get_preferred_height = PreferredHeight;
  widget->get_preferred_height_for_width = PreferredHeightForWidth;
}

void bounded_menu_init(BoundedMenu*) {}

}  // namespace

GtkWidget* NewBoundedMenu() {
  return GTK_WIDGET(g_object_new(bounded_menu_get_type(), nullptr));
}

}  // namespace tb::drivers::gtk
