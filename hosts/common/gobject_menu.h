// The menu service's menu as the menu items of a GTK file manager's extension interface
// (Nautilus, Nemo, Caja, Thunar): the same shape under four prefixes, so one template serves
// them, given the host's few functions as `Host`.
//
// These file managers build their whole menu before they show it, so the menu is read up front
// to a budget; a folder deeper than it is an item that opens the service's own pop-up of it,
// filled as the person points. They ask ahead of the click and activate an item long after, so
// each item carries its question and its steps from the top, and its choice stands on its own.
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
//   static Item* NewItem(const char* name, const char* label, const char* tooltip,
//                        const char* iconFile);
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
    MenuClient* client = Client();
    if (!client || paths.empty() || paths.size() != g_list_length(files)) return nullptr;
    return ItemsFor(*client, paths);
  }
  static GList* ForFolder(typename Host::FileInfo* folder) {
    std::vector<std::string> paths;
    AddPath(folder, &paths);
    MenuClient* client = Client();
    return !client || paths.empty() ? nullptr : ItemsFor(*client, paths);
  }

  // Registers the extension's one type in the file manager's module: a plain object providing
  // `menuProvider` (the host's interface), whose functions `init` fills in. The module stays
  // loaded: a type cannot be registered twice.
  static GType Register(GTypeModule* module, GType menuProvider, GInterfaceInitFunc init) {
    return RegisterWith(
        [&](const GTypeInfo* info) {
          return g_type_module_register_type(module, G_TYPE_OBJECT, "VantorelMenuProvider", info,
                                             GTypeFlags(0));
        },
        [&](GType type, const GInterfaceInfo* provider) {
          g_type_module_add_interface(module, type, menuProvider, provider);
          g_type_module_use(module);
        },
        init);
  }
  // The same through the host's own calls: `registerType(const GTypeInfo*)` registers a
  // subclass of GObject, `addInterface(GType, const GInterfaceInfo*)` adds the provider
  // interface to it and keeps the module loaded.
  template <typename RegisterType, typename AddInterface>
  static GType RegisterWith(RegisterType registerType, AddInterface addInterface,
                            GInterfaceInitFunc init) {
    struct Provider {
      GObject parent;
    };
    struct ProviderClass {
      GObjectClass parent;
    };
    static const GTypeInfo info = {
        sizeof(ProviderClass), nullptr, nullptr, nullptr, nullptr, nullptr,
        sizeof(Provider),      0,       nullptr, nullptr};
    GType type = registerType(&info);
    const GInterfaceInfo provider = {init, nullptr, nullptr};
    addInterface(type, &provider);
    // Started now, the service is ready by the first click.
    if (MenuClient* client = Client()) client->StartService();
    return type;
  }

  // The items of `client`'s menu for a click on `paths`. Nemo and Caja ask again for the same
  // click while their menu shows, and put what they get in place of the items shown: the same
  // objects come back while the menu reads the same, so a click on one is never lost.
  static GList* ItemsFor(MenuClient& client, const std::vector<std::string>& paths) {
    MenuItem root;
    Question question{paths, HeldModifiers()};
    static Built last;
    auto again = [] {
      return g_list_copy_deep(
          last.items,
          [](gconstpointer item, gpointer) { return g_object_ref(const_cast<gpointer>(item)); },
          nullptr);
    };
    bool asked = last.items && last.question == question;
    // A service that is starting (or busy) past the timeout: the last answer to the same
    // question stands, its items choosing on their own.
    if (!client.Open(paths, question.modifiers, kUpFrontDepth, kUpFrontBudget, &root))
      return asked ? again() : nullptr;
    if (asked && SameItems(last.root, root)) return again();
    GList* items = nullptr;
    std::vector<Step> steps;
    for (size_t i = 0; i < root.children.size(); ++i) {
      steps.push_back({static_cast<uint32_t>(i + 1), PlainLabel(root.children[i].label)});
      items = g_list_append(items, ItemFor(client, question, steps, root.children[i]));
      steps.pop_back();
    }
    g_list_free_full(last.items, g_object_unref);
    last = {question, std::move(root), items};
    return again();
  }

 private:
  // The items last made, and for what.
  struct Built {
    Question question;
    MenuItem root;
    GList* items = nullptr;
  };

  // What an item's activation needs: its question and its way there from the top.
  struct Target {
    Question question;
    std::vector<Step> steps;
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

  static void Activated(typename Host::Item*, gpointer data) {
    auto* target = static_cast<Target*>(data);
    MenuClient* client = Client();
    if (!client) return;
    if (target->popUp) {
      client->PopUp(target->question, target->steps, HeldModifiers());
    } else {
      client->Choose(target->question, target->steps, HeldModifiers());
    }
  }

  static void OnActivate(typename Host::Item* out, Target target) {
    g_signal_connect_data(
        out, "activate", G_CALLBACK(Activated), new Target(std::move(target)),
        [](gpointer data, GClosure*) { delete static_cast<Target*>(data); }, GConnectFlags(0));
  }

  static typename Host::Item* NewItem(const MenuClient& client, const MenuItem& item,
                                      const char* nameSuffix = "") {
    std::string name = client.ItemName(item.id) + nameSuffix;
    // The label keeps DBusMenu's mnemonics: these menus read underscores the same way.
    return Host::NewItem(name.c_str(), item.label.c_str(),
                         item.tooltip.empty() ? nullptr : item.tooltip.c_str(),
                         item.iconFile.empty() ? nullptr : item.iconFile.c_str());
  }

  // `steps` lead from the top to `item`.
  static typename Host::Item* ItemFor(const MenuClient& client, const Question& question,
                                      std::vector<Step>& steps, const MenuItem& item) {
    if (item.separator) return Host::NewSeparator(client.ItemName(item.id).c_str());
    typename Host::Item* out = NewItem(client, item);
    if (!item.enabled) {
      g_object_set(out, "sensitive", FALSE, nullptr);
      return out;
    }
    if (item.submenu && !item.children.empty()) {
      typename Host::Menu* submenu = Host::NewMenu();
      // These menus never activate an item that has a submenu: one that can be chosen itself
      // (a folder) comes again at the top of its submenu.
      if (item.choosable) {
        typename Host::Item* self = NewItem(client, item, "-self");
        OnActivate(self, {question, steps, false});
        Host::Append(submenu, self);
        g_object_unref(self);
        typename Host::Item* line =
            Host::NewSeparator((client.ItemName(item.id) + "-line").c_str());
        Host::Append(submenu, line);
        g_object_unref(line);
      }
      for (size_t i = 0; i < item.children.size(); ++i) {
        steps.push_back({static_cast<uint32_t>(i + 1), PlainLabel(item.children[i].label)});
        typename Host::Item* childItem = ItemFor(client, question, steps, item.children[i]);
        steps.pop_back();
        Host::Append(submenu, childItem);
        g_object_unref(childItem);
      }
      Host::SetSubmenu(out, submenu);
      g_object_unref(submenu);
      return out;
    }
    OnActivate(out, {question, steps, item.submenu});
    return out;
  }
};

}  // namespace vantorel::hosts
