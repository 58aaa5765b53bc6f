/*
 * Builds Thunar's menu items from the service's tree in one pass, before Thunar shows the menu.
 * MenuItemsFor opens the menu to kDepth levels and kBudget items, with the keys held at that
 * moment, and ItemFor converts each child, recursing into submenus that came back filled. Each
 * item that can be activated carries a heap-allocated Target on its "activate" handler. The
 * closure's destroy notify frees it. On activation it reads the keys held then and either chooses
 * the item or asks the service for its own pop-up.
 */
#include "thunar_menu.h"

#include <gdk/gdk.h>

#include <memory>

namespace vantorel::thunar {
namespace {

// What an item's activation needs: the menu it belongs to and its id there.
struct Target {
  // Not owned: the client must outlive every item made from it.
  hosts::MenuClient* client;
  std::string menu;
  int32_t id;
  bool popUp;  // a folder beyond the budget: the service shows its own pop-up
};

uint32_t HeldModifiers() {
  GdkDisplay* display = gdk_display_get_default();
  // Without a default display, no keys count as held.
  if (!display) return 0;
  return hosts::ModifiersFromGdkState(
      gdk_keymap_get_modifier_state(gdk_keymap_get_for_display(display)));
}

void Activated(ThunarxMenuItem*, gpointer data) {
  auto* target = static_cast<Target*>(data);
  uint32_t modifiers = HeldModifiers();
  if (target->popUp) {
    target->client->PopUp(target->menu, target->id, modifiers);
  } else {
    target->client->Choose(target->menu, target->id, modifiers);
  }
}

ThunarxMenuItem* ItemFor(hosts::MenuClient& client, const std::string& menu,
                         const hosts::MenuItem& item) {
  // Names come from the item's id, so items of one menu have distinct names only as far as their
  // ids differ.
  std::string name = "vantorel-" + std::to_string(item.id);
  const char* icon = item.iconFile.empty() ? nullptr : item.iconFile.c_str();
  // Thunar has no separators for extensions: an empty, dimmed row keeps the groups apart.
  ThunarxMenuItem* out =
      thunarx_menu_item_new(name.c_str(), item.separator ? "" : item.label.c_str(), nullptr, icon);
  // Separators and disabled items end here with no handler, so activating them does nothing.
  if (item.separator || !item.enabled) {
    thunarx_menu_item_set_sensitive(out, FALSE);
    return out;
  }
  // A folder that came back with no children falls through to a Target with popUp set, because
  // item.submenu is true.
  if (item.submenu && !item.children.empty()) {
    ThunarxMenu* submenu = thunarx_menu_new();
    for (const auto& child : item.children) {
      ThunarxMenuItem* childItem = ItemFor(client, menu, child);
      thunarx_menu_append_item(submenu, childItem);
      g_object_unref(childItem);
    }
    thunarx_menu_item_set_menu(out, submenu);
    g_object_unref(submenu);
    return out;
  }
  auto* target = new Target{&client, menu, item.id, item.submenu};
  g_signal_connect_data(
      out, "activate", G_CALLBACK(Activated), target,
      [](gpointer data, GClosure*) { delete static_cast<Target*>(data); }, GConnectFlags(0));
  return out;
}

}  // namespace

GList* MenuItemsFor(hosts::MenuClient& client, const std::vector<std::string>& paths) {
  if (paths.empty()) return nullptr;
  hosts::MenuItem root;
  // A failed or empty open yields a null list, which means no items for Thunar.
  if (!client.Open(paths, HeldModifiers(), kDepth, kBudget, &root)) return nullptr;
  GList* items = nullptr;
  for (const auto& item : root.children)
    items = g_list_append(items, ItemFor(client, client.menuPath(), item));
  return items;
}

}  // namespace vantorel::thunar
