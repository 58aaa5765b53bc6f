// The Thunar extension's module: a menu provider adding the plug-ins' items to the menus of
// files, folders and a folder's background, through the menu service.
#include "thunarx_c.h"

#include <string>
#include <vector>

#include "thunar_menu.h"

namespace {

struct Provider {
  GObject parent;
};
struct ProviderClass {
  GObjectClass parent;
};

GType gProviderType = 0;
vantorel::hosts::MenuClient* gClient = nullptr;

// The session bus Thunar uses, and one client on it for the life of the module.
vantorel::hosts::MenuClient* Client() {
  if (!gClient) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return nullptr;
    gClient = new vantorel::hosts::MenuClient(bus);
    g_object_unref(bus);
  }
  return gClient;
}

void AddPath(ThunarxFileInfo* info, std::vector<std::string>* paths) {
  GFile* location = thunarx_file_info_get_location(info);
  if (gchar* path = location ? g_file_get_path(location) : nullptr) {
    paths->push_back(path);
    g_free(path);
  }
  if (location) g_object_unref(location);
}

GList* FileItems(ThunarxMenuProvider*, GtkWidget*, GList* files) {
  vantorel::hosts::MenuClient* client = Client();
  if (!client) return nullptr;
  std::vector<std::string> paths;
  for (GList* f = files; f; f = f->next) AddPath(THUNARX_FILE_INFO(f->data), &paths);
  // Only local items: the plug-in knows nothing of other places.
  if (paths.size() != g_list_length(files)) return nullptr;
  return vantorel::thunar::MenuItemsFor(*client, paths);
}

GList* FolderItems(ThunarxMenuProvider*, GtkWidget*, ThunarxFileInfo* folder) {
  vantorel::hosts::MenuClient* client = Client();
  if (!client) return nullptr;
  std::vector<std::string> paths;
  AddPath(folder, &paths);
  return vantorel::thunar::MenuItemsFor(*client, paths);
}

void InitMenuProvider(gpointer iface, gpointer) {
  auto* menu = static_cast<ThunarxMenuProviderIface*>(iface);
  menu->get_file_menu_items = FileItems;
  menu->get_folder_menu_items = FolderItems;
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
  // Type and module stay loaded: the type cannot be registered twice.
  thunarx_provider_plugin_set_resident(plugin, TRUE);
  static const GTypeInfo info = {sizeof(ProviderClass), nullptr, nullptr, nullptr, nullptr, nullptr,
                                 sizeof(Provider),      0,       nullptr, nullptr};
  gProviderType = thunarx_provider_plugin_register_type(plugin, G_TYPE_OBJECT, "VantorelProvider",
                                                        &info, GTypeFlags(0));
  static const GInterfaceInfo menu = {InitMenuProvider, nullptr, nullptr};
  thunarx_provider_plugin_add_interface(plugin, gProviderType, THUNARX_TYPE_MENU_PROVIDER, &menu);
  // Started now, the service is ready by the first click.
  if (vantorel::hosts::MenuClient* client = Client()) client->StartService();
}

G_MODULE_EXPORT void thunar_extension_shutdown(void) {}

G_MODULE_EXPORT void thunar_extension_list_types(const GType** types, gint* n_types) {
  *types = &gProviderType;
  *n_types = 1;
}

}  // extern "C"
