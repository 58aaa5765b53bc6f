// The Nemo extension (Nemo 5, libnemo-extension): the plug-ins' items in the menus of files,
// folders and a folder's background, through the menu service.
#include <libnemo-extension/nemo-extension-types.h>
#include <libnemo-extension/nemo-file-info.h>
#include <libnemo-extension/nemo-menu-provider.h>

#include "gobject_menu.h"

namespace {

struct Nemo {
  using Item = NemoMenuItem;
  using Menu = NemoMenu;
  using FileInfo = NemoFileInfo;
  // Asked at the right-click: a short wait there, then the items come when the answer does.
  static constexpr int kWaitMs = 200;
  static constexpr bool kToldOfChanges = true;
  static void ItemsUpdated(gpointer provider) {
    nemo_menu_provider_emit_items_updated_signal(NEMO_MENU_PROVIDER(provider));
  }
  static Item* NewItem(const char* name, const char* label, const char* tooltip, const char* icon) {
    return nemo_menu_item_new(name, label, tooltip ? tooltip : "", icon);
  }
  static Item* NewSeparator(const char* name) { return nemo_menu_item_new_separator(name); }
  static Menu* NewMenu() { return nemo_menu_new(); }
  static void Append(Menu* menu, Item* item) { nemo_menu_append_item(menu, item); }
  static void SetSubmenu(Item* item, Menu* menu) { nemo_menu_item_set_submenu(item, menu); }
  static GFile* Location(FileInfo* info) { return nemo_file_info_get_location(info); }
};
using Menu = vantorel::hosts::GObjectMenu<Nemo>;

GType gType = 0;

void InitMenuProvider(gpointer iface, gpointer) {
  auto* menu = static_cast<NemoMenuProviderIface*>(iface);
  menu->get_file_items = [](NemoMenuProvider* provider, GtkWidget*, GList* files) {
    return Menu::ForFiles(provider, files);
  };
  menu->get_background_items = [](NemoMenuProvider* provider, GtkWidget*, NemoFileInfo* folder) {
    return Menu::ForFolder(provider, folder);
  };
}

}  // namespace

extern "C" {

G_MODULE_EXPORT void nemo_module_initialize(GTypeModule* module) {
  gType = Menu::Register(module, NEMO_TYPE_MENU_PROVIDER, InitMenuProvider);
}
G_MODULE_EXPORT void nemo_module_shutdown(void) {}
G_MODULE_EXPORT void nemo_module_list_types(const GType** types, int* count) {
  *types = &gType;
  *count = 1;
}

}  // extern "C"
