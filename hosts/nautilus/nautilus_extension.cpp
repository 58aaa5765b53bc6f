// The Nautilus extension (Nautilus 43, libnautilus-extension-4): the plug-ins' items in the
// menus of files, folders and a folder's background, through the menu service. Nautilus 43
// draws with GTK 4 and shows no icons in its menus; the extension interface itself needs no
// toolkit.
#include <gio/gio.h>

// Its header declares the module functions without C linkage guards.
extern "C" {
#include <nautilus-extension.h>
}

#include "gobject_menu.h"

namespace {

struct Nautilus {
  using Item = NautilusMenuItem;
  using Menu = NautilusMenu;
  using FileInfo = NautilusFileInfo;
  // Nautilus asks on every selection change, never at the right-click itself: it is never
  // kept waiting, and asks again when told the items changed.
  static constexpr int kWaitMs = 0;
  static constexpr bool kToldOfChanges = true;
  static void ItemsUpdated(gpointer provider) {
    nautilus_menu_provider_emit_items_updated_signal(NAUTILUS_MENU_PROVIDER(provider));
  }
  static Item* NewItem(const char* name, const char* label, const char* tooltip, const char* icon) {
    return nautilus_menu_item_new(name, label, tooltip, icon);
  }
  // No separators for extensions: an empty, dimmed item keeps the groups apart.
  static Item* NewSeparator(const char* name) {
    Item* item = nautilus_menu_item_new(name, "", nullptr, nullptr);
    g_object_set(item, "sensitive", FALSE, nullptr);
    return item;
  }
  static Menu* NewMenu() { return nautilus_menu_new(); }
  static void Append(Menu* menu, Item* item) { nautilus_menu_append_item(menu, item); }
  static void SetSubmenu(Item* item, Menu* menu) { nautilus_menu_item_set_submenu(item, menu); }
  static GFile* Location(FileInfo* info) { return nautilus_file_info_get_location(info); }
};
using Menu = vantorel::hosts::GObjectMenu<Nautilus>;

GType gType = 0;

void InitMenuProvider(gpointer iface, gpointer) {
  auto* menu = static_cast<NautilusMenuProviderInterface*>(iface);
  menu->get_file_items = [](NautilusMenuProvider* provider, GList* files) {
    return Menu::ForFiles(provider, files);
  };
  menu->get_background_items = [](NautilusMenuProvider* provider, NautilusFileInfo* folder) {
    return Menu::ForFolder(provider, folder);
  };
}

}  // namespace

extern "C" {

G_MODULE_EXPORT void nautilus_module_initialize(GTypeModule* module) {
  gType = Menu::Register(module, NAUTILUS_TYPE_MENU_PROVIDER, InitMenuProvider);
}
G_MODULE_EXPORT void nautilus_module_shutdown(void) {}
G_MODULE_EXPORT void nautilus_module_list_types(const GType** types, int* count) {
  *types = &gType;
  *count = 1;
}

}  // extern "C"
