// The Caja extension (Caja 1.26, libcaja-extension): the plug-ins' items in the menus of files,
// folders and a folder's background, through the menu service.
#include <libcaja-extension/caja-extension-types.h>
#include <libcaja-extension/caja-file-info.h>
#include <libcaja-extension/caja-menu-provider.h>

#include "gobject_menu.h"

namespace {

struct Caja {
  using Item = CajaMenuItem;
  using Menu = CajaMenu;
  using FileInfo = CajaFileInfo;
  // Asked at the right-click: a short wait there, then the items come when the answer does.
  static constexpr int kWaitMs = 200;
  static constexpr bool kToldOfChanges = true;
  static void ItemsUpdated(gpointer provider) {
    caja_menu_provider_emit_items_updated_signal(CAJA_MENU_PROVIDER(provider));
  }
  static Item* NewItem(const char* name, const char* label, const char* tooltip, const char* icon) {
    return caja_menu_item_new(name, label, tooltip ? tooltip : "", icon);
  }
  // No separators for extensions: an empty, dimmed item keeps the groups apart.
  static Item* NewSeparator(const char* name) {
    Item* item = caja_menu_item_new(name, "", "", nullptr);
    g_object_set(item, "sensitive", FALSE, nullptr);
    return item;
  }
  static Menu* NewMenu() { return caja_menu_new(); }
  static void Append(Menu* menu, Item* item) { caja_menu_append_item(menu, item); }
  static void SetSubmenu(Item* item, Menu* menu) { caja_menu_item_set_submenu(item, menu); }
  static GFile* Location(FileInfo* info) { return caja_file_info_get_location(info); }
};
using Menu = vantorel::hosts::GObjectMenu<Caja>;

GType gType = 0;

void InitMenuProvider(gpointer iface, gpointer) {
  auto* menu = static_cast<CajaMenuProviderIface*>(iface);
  menu->get_file_items = [](CajaMenuProvider* provider, GtkWidget*, GList* files) {
    return Menu::ForFiles(provider, files);
  };
  menu->get_background_items = [](CajaMenuProvider* provider, GtkWidget*, CajaFileInfo* folder) {
    return Menu::ForFolder(provider, folder);
  };
}

}  // namespace

extern "C" {

G_MODULE_EXPORT void caja_module_initialize(GTypeModule* module) {
  gType = Menu::Register(module, CAJA_TYPE_MENU_PROVIDER, InitMenuProvider);
}
G_MODULE_EXPORT void caja_module_shutdown(void) {}
G_MODULE_EXPORT void caja_module_list_types(const GType** types, int* count) {
  *types = &gType;
  *count = 1;
}

}  // extern "C"
