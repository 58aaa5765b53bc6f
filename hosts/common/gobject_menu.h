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

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "held_modifiers.h"
#include "menu_client.h"
#include "menu_reader.h"

namespace vantorel::hosts {

// Levels and items read before the menu shows: the folder's items and each subfolder's.
inline constexpr uint32_t kUpFrontDepth = 2;
inline constexpr uint32_t kUpFrontBudget = 300;

// Host: using Item, Menu, FileInfo;
//   static constexpr int kWaitMs: how long its main thread may wait for a question's answer;
//   static void ItemsUpdated(gpointer provider): tells the host to ask again (or nothing);
//   static constexpr bool kToldOfChanges: whether ItemsUpdated reaches the host;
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

  // The items for a click on `files` (a list of FileInfo), for the host's menu provider
  // `provider`; nullptr when any is not a local item (the plug-in knows nothing of other
  // places), or the service has no menu for them or has not answered yet.
  static GList* ForFiles(gpointer provider, GList* files) {
    std::vector<std::string> paths;
    for (GList* f = files; f; f = f->next)
      AddPath(static_cast<typename Host::FileInfo*>(f->data), &paths);
    if (paths.empty() || paths.size() != g_list_length(files)) return nullptr;
    return ItemsFor(provider, paths);
  }
  static GList* ForFolder(gpointer provider, typename Host::FileInfo* folder) {
    std::vector<std::string> paths;
    AddPath(folder, &paths);
    return paths.empty() ? nullptr : ItemsFor(provider, paths);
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

  // The items for a click on `paths`. The question is read on the reader's thread: the host's
  // main thread waits for it no longer than the host allows (Host::kWaitMs), and not at all
  // when an answer to the same question stands; a newer answer that reads otherwise replaces
  // it, and the host is told its items changed (it then asks again). Nemo and Caja ask again
  // for the same click while their menu shows, and put what they get in place of the items
  // shown: the same objects come back while the menu reads the same, so a click on one is
  // never lost.
  static GList* ItemsFor(gpointer provider, const std::vector<std::string>& paths) {
    Question question{paths, HeldModifiers()};
    Provider() = provider;
    MenuReader* reader = Reader();
    if (!reader) return nullptr;
    const Built* known = Find(question);
    // One click asked about several times (Thunar thrice) waits once in all.
    static Question waited;
    static gint64 waitedAt = 0;
    bool waitedJustNow = waited == question && g_get_monotonic_time() - waitedAt < 1000000;
    // A service that let the last wait run out (starting, or reading a big folder) is not
    // waited for again until it answers: Nemo and Caja ask on selection changes too.
    int waitMs = known || waitedJustNow || Unanswered() ? 0 : Host::kWaitMs;
    if (waitMs > 0) {
      waited = question;
      waitedAt = g_get_monotonic_time();
    }
    if (known && g_get_monotonic_time() - known->readAt < kFreshUs) return Copy(known->items);
    Answer answer;
    bool came = reader->Ask(question, waitMs, &answer);
    if (waitMs > 0 && !came) Unanswered() = true;
    if (came) Take(std::move(answer));
    known = Find(question);
    if (known) return Copy(known->items);
    // A host that cannot be told of a late answer would show this menu without the item: the
    // item then opens the service's own pop-up, once the service has it.
    if constexpr (!Host::kToldOfChanges) return Opener(question);
    return nullptr;
  }

  // The host's items for a read answer, each choosing on its own.
  static GList* MakeItems(const Answer& answer) {
    GList* items = nullptr;
    std::vector<Step> steps;
    for (size_t i = 0; i < answer.root.children.size(); ++i) {
      steps.push_back({static_cast<uint32_t>(i + 1), PlainLabel(answer.root.children[i].label)});
      items = g_list_append(
          items, ItemFor(answer.menuPath, answer.question, steps, answer.root.children[i]));
      steps.pop_back();
    }
    return items;
  }

 private:
  // Items made, and for what.
  struct Built {
    Question question;
    MenuItem root;
    GList* items = nullptr;
    gint64 readAt = 0;  // when the service last said so
  };
  // How long an answer serves a question again without a fresh reading behind it: a folder that
  // keeps changing is read again at most this often, not at every asking it causes itself.
  static constexpr gint64 kFreshUs = 1000000;
  // A file's question and its folder's are asked in turn (Nautilus on every selection change):
  // the answers to the last few stand.
  static constexpr size_t kKeptAnswers = 4;
  static std::deque<Built>& Kept() {
    static std::deque<Built> kept;
    return kept;
  }
  static const Built* Find(const Question& question) {
    for (const Built& built : Kept())
      if (built.question == question) return &built;
    return nullptr;
  }
  static GList* Copy(GList* items) {
    return g_list_copy_deep(
        items,
        [](gconstpointer item, gpointer) { return g_object_ref(const_cast<gpointer>(item)); },
        nullptr);
  }
  // The host's menu provider, told when items change.
  static gpointer& Provider() {
    static gpointer provider = nullptr;
    return provider;
  }
  static MenuReader* Reader() {
    static MenuReader* reader = [] {
      MenuClient* client = Client();
      return client ? new MenuReader(client->bus(), kUpFrontDepth, kUpFrontBudget, Arrived)
                    : nullptr;
    }();
    return reader;
  }
  static bool& Unanswered() {
    static bool unanswered = false;
    return unanswered;
  }
  // An answer that came after the host stopped waiting.
  static void Arrived(Answer answer) {
    if (Take(std::move(answer)) && Provider()) Host::ItemsUpdated(Provider());
  }
  // Makes the items of a read answer; true when they differ from those made before for its
  // question. An answer not read (the service gone, or slow past the reader's time) leaves
  // those standing.
  static bool Take(Answer answer) {
    Unanswered() = false;  // the service answers again, menu or not
    if (!answer.read) return false;
    if (!answer.root.children.empty() && answer.root.children.front().submenu) {
      const MenuItem& first = answer.root.children.front();
      Title().label = first.label;
      Title().tooltip = first.tooltip;
      Title().iconFile = first.iconFile;
    }
    auto& kept = Kept();
    auto at = std::find_if(kept.begin(), kept.end(),
                           [&](const Built& b) { return b.question == answer.question; });
    if (at != kept.end() && SameItems(at->root, answer.root)) {
      at->readAt = g_get_monotonic_time();
      return false;
    }
    // The same items asked for with other keys held (Nemo asks again, keys released, for a
    // menu opened with Shift+F10): the objects shown stand, so the click on one is kept; they
    // choose by their labels from the top, which read the same.
    auto same = std::find_if(kept.begin(), kept.end(), [&](const Built& b) {
      return b.question.paths == answer.question.paths && SameItems(b.root, answer.root);
    });
    GList* items = same != kept.end() ? Copy(same->items) : MakeItems(answer);
    if (at != kept.end()) {
      g_list_free_full(at->items, g_object_unref);
      kept.erase(at);
    }
    kept.push_front(
        {std::move(answer.question), std::move(answer.root), items, g_get_monotonic_time()});
    if (kept.size() > kKeptAnswers) {
      g_list_free_full(kept.back().items, g_object_unref);
      kept.pop_back();
    }
    return true;
  }

  // The plug-in's item as the service last gave it (label, tooltip, icon), for an opener.
  static MenuItem& Title() {
    static MenuItem title;
    return title;
  }
  // The item for a question not answered yet: the plug-in's item as it last read, opening the
  // service's pop-up of its submenu for the question; none before any answer came.
  static GList* Opener(const Question& question) {
    const MenuItem& title = Title();
    if (title.label.empty()) return nullptr;
    typename Host::Item* item =
        Host::NewItem("vantorel-opener", title.label.c_str(),
                      title.tooltip.empty() ? nullptr : title.tooltip.c_str(),
                      title.iconFile.empty() ? nullptr : title.iconFile.c_str());
    OnActivate(item, {question, {{1, PlainLabel(title.label)}}, true});
    return g_list_append(nullptr, item);
  }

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

  static typename Host::Item* NewItem(const std::string& menu, const MenuItem& item,
                                      const char* nameSuffix = "") {
    std::string name = MenuItemName(menu, item.id) + nameSuffix;
    // The label keeps DBusMenu's mnemonics: these menus read underscores the same way.
    return Host::NewItem(name.c_str(), item.label.c_str(),
                         item.tooltip.empty() ? nullptr : item.tooltip.c_str(),
                         item.iconFile.empty() ? nullptr : item.iconFile.c_str());
  }

  // `steps` lead from the top to `item`.
  static typename Host::Item* ItemFor(const std::string& menu, const Question& question,
                                      std::vector<Step>& steps, const MenuItem& item) {
    if (item.separator) return Host::NewSeparator(MenuItemName(menu, item.id).c_str());
    typename Host::Item* out = NewItem(menu, item);
    if (!item.enabled) {
      g_object_set(out, "sensitive", FALSE, nullptr);
      return out;
    }
    if (item.submenu && !item.children.empty()) {
      typename Host::Menu* submenu = Host::NewMenu();
      // These menus never activate an item that has a submenu: one that can be chosen itself
      // (a folder) comes again at the top of its submenu.
      if (item.choosable) {
        typename Host::Item* self = NewItem(menu, item, "-self");
        OnActivate(self, {question, steps, false});
        Host::Append(submenu, self);
        g_object_unref(self);
        typename Host::Item* line =
            Host::NewSeparator((MenuItemName(menu, item.id) + "-line").c_str());
        Host::Append(submenu, line);
        g_object_unref(line);
      }
      for (size_t i = 0; i < item.children.size(); ++i) {
        steps.push_back({static_cast<uint32_t>(i + 1), PlainLabel(item.children[i].label)});
        typename Host::Item* childItem = ItemFor(menu, question, steps, item.children[i]);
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
