// GTK menus and menu bars read back from the widgets the GTK driver drew, as a person sees
// them: the items' texts, and rows to compare with the toolbox's and the script driver's.
#pragma once

#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/menu_rows.h"

namespace screentest {

// The item's label: a menu bar's title holds it directly, a menu's item in a box beside its
// icon.
inline GtkWidget* LabelOf(GtkWidget* item) {
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(item));
  if (!child || GTK_IS_LABEL(child)) return child;
  GtkWidget* label = nullptr;
  if (GTK_IS_CONTAINER(child)) {
    GList* parts = gtk_container_get_children(GTK_CONTAINER(child));
    for (GList* p = parts; p && !label; p = p->next)
      if (GTK_IS_LABEL(p->data)) label = GTK_WIDGET(p->data);
    g_list_free(parts);
  }
  return label;
}

inline GtkWidget* IconOf(GtkWidget* item) {
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(item));
  GtkWidget* image = nullptr;
  if (child && GTK_IS_CONTAINER(child)) {
    GList* parts = gtk_container_get_children(GTK_CONTAINER(child));
    for (GList* p = parts; p && !image; p = p->next)
      if (GTK_IS_IMAGE(p->data)) image = GTK_WIDGET(p->data);
    g_list_free(parts);
  }
  return image;
}

inline std::vector<GtkWidget*> Items(GtkWidget* shell) {
  std::vector<GtkWidget*> items;
  if (!shell) return items;
  GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
  for (GList* c = children; c; c = c->next) items.push_back(GTK_WIDGET(c->data));
  g_list_free(children);
  return items;
}

// The texts of a menu's or a menu bar's items, as shown ("" for a separator).
inline std::vector<std::string> Texts(GtkWidget* shell) {
  std::vector<std::string> texts;
  for (GtkWidget* item : Items(shell)) {
    GtkWidget* label = LabelOf(item);
    texts.push_back(label ? gtk_label_get_text(GTK_LABEL(label)) : "");
  }
  return texts;
}

inline GtkWidget* ItemNamed(GtkWidget* shell, const std::string& text) {
  std::vector<std::string> texts = Texts(shell);
  auto at = std::find(texts.begin(), texts.end(), text);
  return at == texts.end() ? nullptr : Items(shell)[at - texts.begin()];
}

// The styles the label's markup gives: bold, italic, and the light weight standing for outline.
inline Style StyleOf(GtkWidget* label) {
  Style style = 0;
  // The layout's attributes hold the markup's; the label's own are only those set directly.
  PangoAttrList* list =
      label ? pango_layout_get_attributes(gtk_label_get_layout(GTK_LABEL(label))) : nullptr;
  if (!list) return style;
  PangoAttrIterator* it = pango_attr_list_get_iterator(list);
  do {
    GSList* attrs = pango_attr_iterator_get_attrs(it);
    for (GSList* a = attrs; a; a = a->next) {
      auto* attr = static_cast<PangoAttribute*>(a->data);
      int value = attr->klass->type == PANGO_ATTR_WEIGHT || attr->klass->type == PANGO_ATTR_STYLE
                      ? reinterpret_cast<PangoAttrInt*>(attr)->value
                      : -1;
      if (attr->klass->type == PANGO_ATTR_WEIGHT && value == PANGO_WEIGHT_BOLD) style |= bold;
      if (attr->klass->type == PANGO_ATTR_WEIGHT && value == PANGO_WEIGHT_LIGHT) style |= outline;
      if (attr->klass->type == PANGO_ATTR_STYLE && value == PANGO_STYLE_ITALIC) style |= italic;
    }
    g_slist_free_full(attrs, reinterpret_cast<GDestroyNotify>(pango_attribute_destroy));
  } while (pango_attr_iterator_next(it));
  pango_attr_iterator_destroy(it);
  return style;
}

// A GTK menu's rows as its widgets show them.
inline std::vector<tb::test::ShownRow> ShownRowsOf(GtkWidget* menu) {
  std::vector<tb::test::ShownRow> rows;
  for (GtkWidget* item : Items(menu)) {
    tb::test::ShownRow row;
    row.enabled = gtk_widget_get_sensitive(item);
    row.separator = GTK_IS_SEPARATOR_MENU_ITEM(item);
    GtkWidget* label = LabelOf(item);
    if (!row.separator && label) row.text = gtk_label_get_text(GTK_LABEL(label));
    row.style = StyleOf(label);
    row.submenu = GTK_IS_MENU_ITEM(item) && gtk_menu_item_get_submenu(GTK_MENU_ITEM(item));
    GtkWidget* icon = IconOf(item);
    row.icon = icon && gtk_image_get_storage_type(GTK_IMAGE(icon)) != GTK_IMAGE_EMPTY;
    rows.push_back(row);
  }
  return rows;
}

}  // namespace screentest
