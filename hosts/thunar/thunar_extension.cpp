// The Thunar extension's module: a menu provider adding the plug-ins' items to the menus of
// files, folders and a folder's background, through the menu service.
#include "thunar_menu.h"

namespace {

using vantorel::thunar::ThunarMenu;

GType gProviderType = 0;

void InitMenuProvider(gpointer iface, gpointer) {
  auto* menu = static_cast<ThunarxMenuProviderIface*>(iface);
  menu->get_file_menu_items = [](ThunarxMenuProvider* provider, GtkWidget*, GList* files) {
    return ThunarMenu::ForFiles(provider, files);
  };
  menu->get_folder_menu_items = [](ThunarxMenuProvider* provider, GtkWidget*,
                                   ThunarxFileInfo* folder) {
    return ThunarMenu::ForFolder(provider, folder);
  };
}

}  // namespace

extern "C" {

G_MODULE_EXPORT void thunar_extension_initialize(ThunarxProviderPlugin* plugin) {
  // Thunar and its extensions must come from the same thunarx.
  if (const gchar* mismatch = thunarx_check_version(THUNARX_MAJOR_VERSION, THUNARX_MINOR_VERSION,
                                                    THUNARX_MICRO_VERSION)) {
    g_warning("Vantorel: %s", mismatch);
    return;
  }
  gProviderType = ThunarMenu::RegisterWith(
      [&](const GTypeInfo* info) {
        return thunarx_provider_plugin_register_type(plugin, G_TYPE_OBJECT, "VantorelProvider",
                                                     info, GTypeFlags(0));
      },
      [&](GType type, const GInterfaceInfo* provider) {
        thunarx_provider_plugin_add_interface(plugin, type, THUNARX_TYPE_MENU_PROVIDER, provider);
        // Type and module stay loaded: the type cannot be registered twice.
        thunarx_provider_plugin_set_resident(plugin, TRUE);
      },
      InitMenuProvider);
}

G_MODULE_EXPORT void thunar_extension_shutdown(void) {}

G_MODULE_EXPORT void thunar_extension_list_types(const GType** types, gint* n_types) {
  *types = &gProviderType;
  *n_types = 1;
}

}  // extern "C"
