// The menu service's menu as the menu items of a GNOME-family file manager's extension
// interface (Nautilus, Nemo, Caja): the same shape under three prefixes, so one template
// serves them, given the host's few functions as `Host`.
//
// These file managers build their whole menu before they show it, so the menu is read up front
// to a budget; a folder deeper than it is an item that opens the service's own pop-up of it,
// filled as the person points.
#pragma once

#include <gio/gio.h>

#include <string>
#include <vector>

#include "held_modifiers.h"
#include "menu_client.h"

namespace vantorel::hosts {

// Levels and items read before the menu shows: the folder's items and each subfolder's.
inline constexpr uint32_t kUpFrontDepth = 2;
inline constexpr uint32_t kUpFrontBudget = 300;

// Host: using Item, Menu, FileInfo;
//   static Item* NewItem(const char* name, const char* label, const char* iconFile);
//   static Item* NewSeparator(const char* name);
//   static Menu* NewMenu();  static void Append(Menu*, Item*);  static void SetSubmenu(Item*,
//   Menu*); static GFile* Location(FileInfo*);
template <typename Host>
class GObjectMenu {
 public:
  // The session bus the file manager uses, and one client on it for the life of the module.
  static MenuClient* Client() {
    static MenuClient* client = [] {
      GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
      if (!bus) return static_cast<MenuClient*>(nullptr);
      auto* made = new MenuClient(bus);
      g_object_unref(bus);
      return made;
    }();
    return client;
  }

  // The items for a click on `files` (a list of FileInfo); nullptr when any is not a local
  // item (the plug-in knows nothing of other places), or the service has no menu for them or
  // did not answer in time.
  static GList* ForFiles(GList* files) {
    std::vector<std::string> paths;
    for (GList* f = files; f; f = f->next)
      AddPath(static_cast<typename Host::FileInfo*>(f->data), &paths);
    if (paths.empty() || paths.size() != g_list_length(files)) return nullptr;
    return ItemsFor(paths);
  }
  static GList* ForFolder(typename Host::FileInfo* folder) {
    std::vector<std::string> paths;
    AddPath(folder, &paths);
    return paths.empty() ? nullptr : ItemsFor(paths);
  }

  // Registers the extension's one type in the file manager's module: a plain object providing
  // `menuProvider` (the host's interface), whose functions `init` fills in. The module stays
  // loaded: a type cannot be registered twice.
  static GType Register(GTypeModule* module, GType menuProvider, GInterfaceInitFunc init) {
    struct Provider {
      GObject parent;
    };
    struct ProviderClass {
      GObjectClass parent;
    };
    static const GTypeInfo info = {
        sizeof(ProviderClass), nullptr, nullptr, nullptr, nullptr, nullptr,
        sizeof(Provider),      0,       nullptr, nullptr};
    GType type = g_type_module_register_type(module, G_TYPE_OBJECT, "VantorelMenuProvider", &info,
                                             GTypeFlags(0));
    const GInterfaceInfo provider = {init, nullptr, nullptr};
    g_type_module_add_interface(module, type, menuProvider, &provider);
    g_type_module_use(module);
    // Started now, the service is ready by the first click.
    if (MenuClient* client = Client()) client->StartService();
    return type;
  }

 private:
  struct Target {
    std::string menu;
    int32_t id;
    bool popUp;  // a folder beyond the budget: the service shows its own pop-up
  };

  static void AddPath(typename Host::FileInfo* info, std::vector<std::string>* paths) {
    GFile* location = info ? Host::Location(info) : nullptr;
    if (gchar* path = location ? g_file_get_path(location) : nullptr) {
      paths->push_back(path);
      g_free(path);
    }
    if (location) g_object_unref(location);
  }

  static GList* ItemsFor(const std::vector<std::string>& paths) {
    MenuClient* client = Client();
    MenuItem root;
    if (!client || !client->Open(paths, HeldModifiers(), kUpFrontDepth, kUpFrontBudget, &root))
      return nullptr;
    GList* items = nullptr;
    for (const auto& item : root.children)
      items = g_list_append(items, ItemFor(client->menuPath(), item));
    return items;
  }

  static void Activated(typename Host::Item*, gpointer data) {
    auto* target = static_cast<Target*>(data);
    MenuClient* client = Client();
    if (!client) return;
    if (target->popUp) {
      client->PopUp(target->menu, target->id, HeldModifiers());
    } else {
      client->Choose(target->menu, target->id, HeldModifiers());
    }
  }

  static typename Host::Item* ItemFor(const std::string& menu, const MenuItem& item) {
    std::string name = "vantorel-" + std::to_string(item.id);
    if (item.separator) return Host::NewSeparator(name.c_str());
    // The label keeps DBusMenu's mnemonics: these menus read underscores the same way.
    typename Host::Item* out = Host::NewItem(
        name.c_str(), item.label.c_str(), item.iconFile.empty() ? nullptr : item.iconFile.c_str());
    if (!item.enabled) {
      g_object_set(out, "sensitive", FALSE, nullptr);
      return out;
    }
    if (item.submenu && !item.children.empty()) {
      typename Host::Menu* submenu = Host::NewMenu();
      for (const auto& child : item.children) {
        typename Host::Item* childItem = ItemFor(menu, child);
        Host::Append(submenu, childItem);
        g_object_unref(childItem);
      }
      Host::SetSubmenu(out, submenu);
      g_object_unref(submenu);
      return out;
    }
    auto* target = new Target{menu, item.id, item.submenu};
    g_signal_connect_data(
        out, "activate", G_CALLBACK(Activated), target,
        [](gpointer data, GClosure*) { delete static_cast<Target*>(data); }, GConnectFlags(0));
    return out;
  }
};

}  // namespace vantorel::hosts
