#include "toolbox/drivers/gtk/menu_widgets.h"

#include <QuickdrawText.h>

#include "toolbox/drivers/gtk/GtkDriver.h"
#include "toolbox/drivers/gtk/bounded_menu.h"
#include "toolbox/host/DriverInput.h"
#include "toolbox/host/MenuView.h"

namespace tb::drivers::gtk {
namespace {

// GTK's tooltip breaks only between words: a long name with none runs off the screen. This one
// breaks anywhere when it must, within a width any screen holds.
gboolean OnWrappedTooltip(GtkWidget* widget, gint, gint, gboolean, GtkTooltip* tooltip, gpointer) {
  constexpr int kTooltipChars = 60;
  gchar* text = gtk_widget_get_tooltip_text(widget);
  if (!text) return FALSE;
  GtkWidget* label = gtk_label_new(text);
  g_free(text);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_max_width_chars(GTK_LABEL(label), kTooltipChars);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  // A name broken where it must be, with no hyphen that is not in it.
  PangoAttrList* attributes = pango_attr_list_new();
  pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
  gtk_label_set_attributes(GTK_LABEL(label), attributes);
  pango_attr_list_unref(attributes);
  gtk_widget_show(label);
  gtk_tooltip_set_custom(tooltip, label);
  return TRUE;
}

void WrapTooltip(GtkWidget* widget) {
  g_signal_connect(widget, "query-tooltip", G_CALLBACK(OnWrappedTooltip), nullptr);
}

// Classic menus indent by a fixed step per level.
constexpr int kIndentStep = 16;
// Longer texts are cut in the middle, as file managers cut long names, keeping both ends.
constexpr int kWidestItemChars = 48;

struct ItemData {
  MenuRef menu = nullptr;
  MenuItemIndex index = 0;
  std::vector<MenuItemIndex> path;
  std::shared_ptr<MenuSource> source;
  bool choosableParent = false;
};

void FillMenu(GtkWidget* gtkMenu, MenuRef menu, const std::vector<MenuItemIndex>& path,
              const std::shared_ptr<MenuSource>& source);

std::string Markup(const tb::menus::Item& item, const std::string& text) {
  gchar* escaped = g_markup_escape_text(text.c_str(), -1);
  std::string markup = escaped;
  g_free(escaped);
  if (item.style & bold) markup = "<b>" + markup + "</b>";
  if (item.style & italic) markup = "<i>" + markup + "</i>";
  if (item.style & underline) markup = "<u>" + markup + "</u>";
  // Outline and shadow have no Pango form: a lighter weight outline stands in.
  if (item.style & (outline | shadow)) markup = "<span weight=\"light\">" + markup + "</span>";
  if (item.style & condense) markup = "<span stretch=\"condensed\">" + markup + "</span>";
  if (item.style & extend) markup = "<span stretch=\"expanded\">" + markup + "</span>";
  return markup;
}

ItemData* DataOf(GtkWidget* widget) {
  return static_cast<ItemData*>(g_object_get_data(G_OBJECT(widget), "vantorel-item"));
}

void OnSelect(GtkMenuItem* widget, gpointer) {
  ItemData* data = DataOf(GTK_WIDGET(widget));
  if (!data || !data->source->point) return;
  std::vector<MenuItemIndex> path = data->path;
  if (data->index) path.push_back(data->index);  // a menu bar's title is no item of a menu
  MenuRef submenu = data->source->point(path, data->menu, data->index);
  GtkWidget* gtkSubmenu = gtk_menu_item_get_submenu(widget);
  if (!submenu) {
    if (gtkSubmenu) gtk_menu_item_set_submenu(widget, nullptr);
    return;
  }
  if (!gtkSubmenu) {
    gtkSubmenu = NewBoundedMenu();
    gtk_menu_item_set_submenu(widget, gtkSubmenu);
  }
  FillMenu(gtkSubmenu, submenu, path, data->source);
}

void OnActivate(GtkMenuItem* widget, gpointer) {
  ItemData* data = DataOf(GTK_WIDGET(widget));
  if (!data || gtk_menu_item_get_submenu(widget) || !data->source->choose) return;
  data->source->choose(data->path, data->menu, data->index);
}

// Chooses the item and closes the whole tree of menus, from the top menu down.
void ChooseAndClose(GtkWidget* item, ItemData* data) {
  data->source->choose(data->path, data->menu, data->index);
  GtkWidget* shell = gtk_widget_get_parent(item);
  while (GTK_IS_MENU(shell)) {
    GtkWidget* parentItem = gtk_menu_get_attach_widget(GTK_MENU(shell));
    GtkWidget* up = parentItem ? gtk_widget_get_parent(parentItem) : nullptr;
    if (!GTK_IS_MENU(up) && !GTK_IS_MENU_BAR(up)) break;
    shell = up;
  }
  if (GTK_IS_MENU_SHELL(shell)) gtk_menu_shell_deactivate(GTK_MENU_SHELL(shell));
}

// Whether the item can be chosen here: GTK never activates an item with a submenu, so a
// choosable parent is chosen by the menu.
bool ChoosableHere(GtkWidget* item, bool parentsOnly) {
  ItemData* data = item ? DataOf(item) : nullptr;
  if (!data || !data->source->choose || !gtk_widget_is_sensitive(item)) return false;
  bool parent = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)) != nullptr;
  return parent ? data->choosableParent : !parentsOnly;
}

// The menu's item at a point of the screen, if any.
GtkWidget* ItemAt(GtkWidget* menu, double xRoot, double yRoot) {
  GtkWidget* found = nullptr;
  GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* i = items; i && !found; i = i->next) {
    auto* item = GTK_WIDGET(i->data);
    GtkWidget* top = gtk_widget_get_toplevel(item);
    int x = 0, y = 0, ox = 0, oy = 0;
    if (!gtk_widget_get_mapped(item) || !gtk_widget_get_window(top) ||
        !gtk_widget_translate_coordinates(item, top, 0, 0, &x, &y)) {
      continue;
    }
    gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
    GtkAllocation a;
    gtk_widget_get_allocation(item, &a);
    if (xRoot >= ox + x && xRoot < ox + x + a.width && yRoot >= oy + y &&
        yRoot < oy + y + a.height) {
      found = item;
    }
  }
  g_list_free(items);
  return found;
}

// A click on a choosable parent chooses it (the press only opened its submenu). The release
// reaches the menu holding the grab, the deepest open one: the item is looked for there and
// in the menus above it.
gboolean OnMenuRelease(GtkWidget* menu, GdkEventButton* event, gpointer) {
  for (GtkWidget* shell = menu; GTK_IS_MENU(shell);) {
    if (GtkWidget* item = ItemAt(shell, event->x_root, event->y_root)) {
      if (!ChoosableHere(item, true)) return FALSE;
      ChooseAndClose(item, DataOf(item));
      return TRUE;
    }
    GtkWidget* parentItem = gtk_menu_get_attach_widget(GTK_MENU(shell));
    shell = parentItem ? gtk_widget_get_parent(parentItem) : nullptr;
  }
  return FALSE;
}

// Return or Enter chooses the selected item with the keys held (Ctrl or Super as Command),
// which GTK's own binding, for Return alone, cannot.
gboolean OnMenuKey(GtkWidget* menu, GdkEventKey* key, gpointer) {
  if (key->keyval != GDK_KEY_Return && key->keyval != GDK_KEY_KP_Enter &&
      key->keyval != GDK_KEY_ISO_Enter) {
    return FALSE;
  }
  GtkWidget* item = gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(menu));
  if (!item || !ChoosableHere(item, false)) return FALSE;
  ChooseAndClose(item, DataOf(item));
  return TRUE;
}

GtkWidget* ItemWidget(const tb::menus::Item& item, bool iconColumn, bool menuEnabled) {
  if (item.separator()) {
    GtkWidget* separator = gtk_separator_menu_item_new();
    gtk_widget_set_sensitive(separator, item.enabled() && menuEnabled);
    return separator;
  }
  GtkWidget* widget = gtk_menu_item_new();
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_widget_set_margin_start(box, static_cast<int>(item.indent) * kIndentStep);
  if (iconColumn) {
    GtkWidget* image = gtk_image_new();
    gtk_widget_set_size_request(image, 16, 16);
    if (item.iconType == kMenuIconRefType && item.icon) {
      if (GdkPixbuf* pixbuf = IconPixbuf(static_cast<IconRef>(item.icon), 16)) {
        gtk_image_set_from_pixbuf(GTK_IMAGE(image), pixbuf);
        g_object_unref(pixbuf);
      }
    }
    gtk_box_pack_start(GTK_BOX(box), image, FALSE, FALSE, 0);
  }
  // An accelerator label draws the Command-key equivalent as GTK menus show theirs: Ctrl+Q.
  GtkWidget* label = gtk_accel_label_new("");
  std::string text = Utf8(item.text);
  std::string markup = Markup(item, text);
  if (item.mark != noMark) markup = "\u2713 " + markup;
  gtk_label_set_markup(GTK_LABEL(label), markup.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), kWidestItemChars);
  if (g_utf8_strlen(text.c_str(), -1) > kWidestItemChars) {
    gtk_widget_set_tooltip_text(widget, text.c_str());  // the whole name, where it is cut
    WrapTooltip(widget);
  }
  if (item.commandKey) {
    auto key = static_cast<gunichar>(static_cast<UInt16>(item.commandKey));
    gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), gdk_unicode_to_keyval(g_unichar_tolower(key)),
                              GDK_CONTROL_MASK);
  }
  gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(widget), box);
  // A disabled menu disables every item in it.
  gtk_widget_set_sensitive(widget, item.enabled() && menuEnabled);
  return widget;
}

void ClearShell(GtkWidget* shell) {
  GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
  for (GList* child = children; child; child = child->next)
    gtk_widget_destroy(GTK_WIDGET(child->data));
  g_list_free(children);
}

void AttachData(GtkWidget* widget, ItemData* data) {
  g_object_set_data_full(G_OBJECT(widget), "vantorel-item", data,
                         [](gpointer p) { delete static_cast<ItemData*>(p); });
  g_signal_connect(widget, "select", G_CALLBACK(OnSelect), nullptr);
}

void FillMenu(GtkWidget* gtkMenu, MenuRef menu, const std::vector<MenuItemIndex>& path,
              const std::shared_ptr<MenuSource>& source) {
  ClearShell(gtkMenu);
  g_object_set_data(G_OBJECT(gtkMenu), "vantorel-menu", menu);
  if (!g_object_get_data(G_OBJECT(gtkMenu), "vantorel-choosing")) {
    g_object_set_data(G_OBJECT(gtkMenu), "vantorel-choosing", gtkMenu);
    g_signal_connect(gtkMenu, "button-release-event", G_CALLBACK(OnMenuRelease), nullptr);
    g_signal_connect(gtkMenu, "key-press-event", G_CALLBACK(OnMenuKey), nullptr);
  }
  const tb::menus::Menu* view = tb::menus::View(menu);
  if (!view) return;
  bool iconColumn = false;
  for (const auto& item : view->items) iconColumn |= item.iconType != kMenuNoIcon && item.icon;
  for (size_t i = 0; i < view->items.size(); ++i) {
    const tb::menus::Item& item = view->items[i];
    GtkWidget* widget = ItemWidget(item, iconColumn, view->enabled);
    if (!item.separator()) {
      AttachData(widget,
                 new ItemData{menu, static_cast<MenuItemIndex>(i + 1), path, source,
                              (item.attributes & kMenuItemAttrSubmenuParentChoosable) != 0});
      g_signal_connect(widget, "activate", G_CALLBACK(OnActivate), nullptr);
      if (item.submenu) {
        // Empty until the pointer reaches the item; OnSelect fills it then.
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), NewBoundedMenu());
      }
    }
    gtk_widget_show_all(widget);
    gtk_menu_shell_append(GTK_MENU_SHELL(gtkMenu), widget);
  }
}

}  // namespace

std::string Utf8(const std::u16string& text) {
  std::u16string clean;
  for (char16_t c : text)
    if (c) clean.push_back(c);
  gchar* utf8 = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(clean.data()),
                                static_cast<glong>(clean.size()), nullptr, nullptr, nullptr);
  std::string out = utf8 ? utf8 : "";
  g_free(utf8);
  return out;
}

GtkWidget* BuildMenu(MenuRef menu, std::shared_ptr<MenuSource> source) {
  GtkWidget* gtkMenu = NewBoundedMenu();
  g_object_ref_sink(gtkMenu);
  FillMenu(gtkMenu, menu, {}, source);
  return gtkMenu;
}

void FillMenuBar(GtkWidget* bar, const std::vector<MenuRef>& menus,
                 const std::shared_ptr<MenuSource>& source) {
  ClearShell(bar);
  for (MenuRef menu : menus) {
    GtkWidget* title = gtk_menu_item_new_with_label("");
    AttachData(title, new ItemData{menu, 0, {}, source, false});
    GtkWidget* gtkMenu = NewBoundedMenu();
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), gtkMenu);
    FillMenu(gtkMenu, menu, {}, source);
    gtk_widget_show_all(title);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), title);
  }
  UpdateMenuBarTitles(bar);
}

void UpdateMenuBarTitles(GtkWidget* bar) {
  GList* titles = gtk_container_get_children(GTK_CONTAINER(bar));
  for (GList* t = titles; t; t = t->next) {
    auto* title = GTK_WIDGET(t->data);
    ItemData* data = DataOf(title);
    const tb::menus::Menu* view = data ? tb::menus::View(data->menu) : nullptr;
    std::string text = view ? Utf8(view->title) : "";
    if (text != gtk_menu_item_get_label(GTK_MENU_ITEM(title)))
      gtk_menu_item_set_label(GTK_MENU_ITEM(title), text.c_str());
    gtk_widget_set_sensitive(title, view && view->enabled);
  }
  g_list_free(titles);
}

MenuRef PointAt(MenuRef menu, MenuItemIndex item) {
  tb::menus::SendTargetItem(menu, item);
  MenuRef submenu = nullptr;
  GetMenuItemHierarchicalMenu(menu, item, &submenu);
  return submenu;
}

GtkWidget* FindMenuWidget(GtkWidget* root, MenuRef menu) {
  if (!root) return nullptr;
  if (g_object_get_data(G_OBJECT(root), "vantorel-menu") == menu) return root;
  GList* children = gtk_container_get_children(GTK_CONTAINER(root));
  GtkWidget* found = nullptr;
  for (GList* child = children; child && !found; child = child->next) {
    if (!GTK_IS_MENU_ITEM(child->data)) continue;
    found = FindMenuWidget(gtk_menu_item_get_submenu(GTK_MENU_ITEM(child->data)), menu);
  }
  g_list_free(children);
  return found;
}

}  // namespace tb::drivers::gtk
