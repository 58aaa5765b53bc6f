#include "desktop/menu_service/menu_service.h"

#include <gio/gio.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include <DriverInput.h>
#include <GtkDriver.h>
#include <HostProcesses.h>
#include <HostVolumes.h>
#include <MacWindows.h>
#include <MainContextWait.h>
#include <WindowView.h>
#include "desktop/browser/browser.h"
#include "desktop/browser/finder_view.h"
#include "desktop/menu_service/desktop_finder.h"
#include "desktop/menu_service/menu_export.h"
#include "desktop/menu_service/menu_labels.h"
#include "desktop/menu_service/watchdog.h"
#include "desktop/script/item_paths.h"
#include "menu_interfaces.h"

namespace desktop::menu_service {
namespace {

using Clock = std::chrono::steady_clock;

// Work for the loop's next turn, outside the D-Bus call that asked for it.
void Later(std::function<void()> work) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(work)),
      [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

std::string IconFolder() {
  std::filesystem::path runtime;
  if (tb::processes::RuntimeDirectory(&runtime) != noErr) runtime = g_get_user_runtime_dir();
  return (runtime / "menu-icons").string();
}

// Bounds the service keeps for every client, whatever it asks.
constexpr size_t kMaxPaths = 4096;        // items of one click
constexpr guint32 kMaxDepth = 24;         // levels filled up front (the plug-in's own limit)
constexpr size_t kKeptMenus = 64;         // menus clients can still read and choose from
constexpr size_t kMaxKeptItems = 200000;  // items of all of them together
// Folders read for a menu are let go this long after the last request, so that the disk they
// are on can be unmounted.
constexpr guint kReleaseFoldersMs = 500;

constexpr const char* kErrorNoSuchItem = "org.vantorel.Menus.Error.NoSuchItem";
constexpr const char* kErrorNoMenu = "org.vantorel.Menus.Error.NoMenu";
constexpr const char* kErrorInvalid = "org.vantorel.Menus.Error.InvalidArgs";
constexpr const char* kErrorGone = "org.vantorel.Menus.Error.Gone";

// A new token per process: menus of an earlier service never share an object path with ours.
std::string ProcessToken() {
  char token[17];
  g_snprintf(token, sizeof token, "%08x%08x", g_random_int(), g_random_int());
  return token;
}

// The paths of `(aay...)`: absolute, at most kMaxPaths; false (and `why`) otherwise.
bool ReadPaths(GVariant* list, std::vector<std::string>* paths, std::string* why) {
  gsize count = g_variant_n_children(list);
  if (count == 0 || count > kMaxPaths) {
    *why = count ? "Too many items: at most " + std::to_string(kMaxPaths) : "No items";
    return false;
  }
  for (gsize i = 0; i < count; ++i) {
    GVariant* bytes = g_variant_get_child_value(list, i);
    gsize size = 0;
    const char* data = static_cast<const char*>(g_variant_get_fixed_array(bytes, &size, 1));
    std::string path(data ? data : "", size);
    g_variant_unref(bytes);
    if (!path.empty() && path.back() == '\0') path.pop_back();  // a bytestring's terminator
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) {
      *why = "Not an absolute path: " + path;
      return false;
    }
    paths->push_back(std::move(path));
  }
  return true;
}

// The steps of `a(us)`.
std::vector<Step> ReadSteps(GVariant* list) {
  std::vector<Step> steps;
  GVariantIter iter;
  g_variant_iter_init(&iter, list);
  guint32 index = 0;
  const gchar* label = nullptr;
  while (g_variant_iter_next(&iter, "(u&s)", &index, &label)) steps.push_back({index, label});
  return steps;
}

class Service {
 public:
  Service(GDBusConnection* bus, cmm::MenuTracking& tracking, const Options& options)
      : bus_(bus),
        tracking_(tracking),
        session_(tracking_),
        icons_(IconFolder()),
        watchdog_(options.requestSeconds),
        idle_(options.idleSeconds),
        token_(ProcessToken()) {}
  ~Service() {
    if (release_) g_source_remove(release_);
    exports_.clear();
    session_.Close();
    if (ownerWatch_) g_dbus_connection_signal_unsubscribe(bus_, ownerWatch_);
    if (closed_) g_signal_handler_disconnect(bus_, closed_);
    if (registration_) g_dbus_connection_unregister_object(bus_, registration_);
    if (owner_) g_bus_unown_name(owner_);
  }

  // Serves under the bus name until idle; false when the name could not be had.
  bool Run(tb::drivers::gtk::Driver* driver, browser::Browser* browser) {
    driver_ = driver;
    browser_ = browser;
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kMenusInterfaceXml, nullptr);
    static const GDBusInterfaceVTable vtable = {OnCall, nullptr, nullptr, {}};
    if (!node) return false;
    registration_ = g_dbus_connection_register_object(bus_, kObjectPath, node->interfaces[0],
                                                      &vtable, this, nullptr, nullptr);
    if (!registration_) return false;
    if (driver_) {
      driver_->SetMenuDone(
          [this](const tb::drivers::gtk::MenuOutcome& outcome) { PopUpDone(outcome); });
    }
    // A client that leaves takes its menus with it.
    ownerWatch_ = g_dbus_connection_signal_subscribe(
        bus_, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
        "/org/freedesktop/DBus", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, OnOwnerChanged, this, nullptr);
    // A lost bus ends the service once its windows are closed, not under the person's hands.
    g_dbus_connection_set_exit_on_close(bus_, FALSE);
    closed_ = g_signal_connect(bus_, "closed",
                               G_CALLBACK(+[](GDBusConnection*, gboolean, GError*, gpointer self) {
                                 static_cast<Service*>(self)->busLost_ = true;
                                 tb::events::Wake();
                               }),
                               this);
    owner_ = g_bus_own_name_on_connection(
        bus_, kBusName, G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE, nullptr,
        [](GDBusConnection*, const gchar*, gpointer self) {
          static_cast<Service*>(self)->nameLost_ = true;
          tb::events::Wake();
        },
        this, nullptr);
    lastUse_ = Clock::now();
    for (;;) {
      if (nameLost_) return false;
      bool busy = popup_ || WindowShown();
      // Windows only a display shows: without one nobody could close them.
      if (busLost_ && (!driver_ || !busy)) {
        std::fprintf(stderr, "vantorel-desktop: the session bus went away\n");
        break;
      }
      if (busLost_ && !toldLost_) {
        std::fprintf(stderr,
                     "vantorel-desktop: the session bus went away; ending when the open windows "
                     "are closed\n");
        toldLost_ = true;
      }
      if (busy) lastUse_ = Clock::now();
      double left = idle_ - std::chrono::duration<double>(Clock::now() - lastUse_).count();
      if (!busy && left <= 0) break;
      if (!tb::events::RunLoopOnce(busy || busLost_ ? kEventDurationForever : left)) break;
    }
    if (driver_) driver_->SetMenuDone(nullptr);
    return true;
  }

 private:
  bool WindowShown() const {
    if (browser_ && browser_->HasWindows()) return true;
    for (WindowRef window : tb::windows::WindowList())
      if (IsWindowVisible(window)) return true;
    return false;
  }

  // Every request: the service is in use, and the folders it reads are let go soon after.
  void Used() {
    lastUse_ = Clock::now();
    if (release_) g_source_remove(release_);
    release_ = g_timeout_add(
        kReleaseFoldersMs,
        [](gpointer self) -> gboolean {
          static_cast<Service*>(self)->release_ = 0;
          tb::files::ReleaseFolders();
          return G_SOURCE_REMOVE;
        },
        this);
  }

  static void OnCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                     const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                     gpointer data) {
    auto* self = static_cast<Service*>(data);
    WatchedRequest watched(self->watchdog_);
    self->Used();
    if (g_str_equal(method, "Open")) {
      self->Open(sender ? sender : "", parameters, invocation);
    } else if (g_str_equal(method, "Choose") || g_str_equal(method, "PopUp")) {
      self->ChooseOrPopUp(sender ? sender : "", g_str_equal(method, "PopUp"), parameters,
                          invocation);
    } else if (g_str_equal(method, "Close")) {
      const gchar* path = nullptr;
      g_variant_get(parameters, "(&o)", &path);
      MenuExport* menu = self->ExportAt(path);
      if (menu && menu != self->popupMenu_) self->Drop(menu);
      g_dbus_method_invocation_return_value(invocation, nullptr);
    } else {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                            "No method %s", method);
    }
  }

  static void OnOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                             const gchar*, GVariant* parameters, gpointer data) {
    const gchar *name = nullptr, *from = nullptr, *to = nullptr;
    g_variant_get(parameters, "(&s&s&s)", &name, &from, &to);
    if (name[0] != ':' || to[0] != '\0') return;
    auto* self = static_cast<Service*>(data);
    std::erase_if(self->exports_, [&](const std::unique_ptr<MenuExport>& menu) {
      return menu->owner() == name && menu.get() != self->popupMenu_;
    });
  }

  // Whether the client that asked is still on the bus: work for one that left is dropped.
  bool CallerLeft(const char* sender) {
    if (!sender || sender[0] != ':') return false;
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", sender), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
        1000, nullptr, nullptr);
    if (!reply) return false;
    gboolean has = TRUE;
    g_variant_get(reply, "(b)", &has);
    g_variant_unref(reply);
    return !has;
  }

  MenuExport* ExportAt(const char* path) {
    for (auto& menu : exports_)
      if (menu->path() == path) return menu.get();
    return nullptr;
  }

  void Drop(MenuExport* menu) {
    std::erase_if(exports_, [&](const std::unique_ptr<MenuExport>& m) { return m.get() == menu; });
  }

  // A new menu for the question, kept for its client; nullptr (and `error`, `why`) when there
  // is none.
  MenuExport* NewMenu(const std::string& owner, Question question, int depth, size_t budget,
                      const char** error, std::string* why) {
    for (const auto& path : question.paths) {
      FSSpec spec;
      if (!script::SpecForPath(path, &spec)) {
        *error = kErrorNoSuchItem;
        *why = path;
        return nullptr;
      }
    }
    if (popup_) EndPopUp();
    auto tree = std::make_unique<MenuTree>(std::move(question));
    if (!session_.Open(*tree, depth, budget) || tree->Find(0)->children.empty()) {
      session_.Forget(*tree);
      *error = kErrorNoMenu;
      *why = "No plug-in has items for these items";
      return nullptr;
    }
    std::string path =
        std::string(kObjectPath) + "/menu/" + token_ + "_" + std::to_string(++serial_);
    MenuExport::Actions actions;
    actions.choose = [this, path](int32_t id, guint32 modifiers) {
      Later([this, path, id, modifiers] {
        MenuExport* menu = ExportAt(path.c_str());
        if (!menu || popup_) return;  // the menu was let go, or a pop-up of it shows
        WatchedRequest watched(watchdog_);
        Used();
        if (!session_.Choose(menu->tree(), id, ToolboxModifiers(modifiers)))
          CannotChoose(menu->tree().Find(id) ? menu->tree().Find(id)->text : "");
      });
    };
    actions.close = [this, path] {
      Later([this, path] {
        MenuExport* menu = ExportAt(path.c_str());
        if (menu && menu != popupMenu_) Drop(menu);
      });
    };
    actions.used = [this] { Used(); };
    actions.callerLeft = [this](const char* sender) { return CallerLeft(sender); };
    exports_.push_back(std::make_unique<MenuExport>(bus_, path, owner, std::move(tree), session_,
                                                    icons_, watchdog_, std::move(actions)));
    KeepWithinBounds();
    return exports_.back().get();
  }

  void KeepWithinBounds() {
    auto total = [&] {
      size_t items = 0;
      for (const auto& menu : exports_) items += menu->tree().size();
      return items;
    };
    while (exports_.size() > 1 && (exports_.size() > kKeptMenus || total() > kMaxKeptItems)) {
      auto oldest = exports_.begin();
      if (oldest->get() == popupMenu_) ++oldest;
      exports_.erase(oldest);
    }
  }

  void Open(const std::string& sender, GVariant* parameters, GDBusMethodInvocation* invocation) {
    GVariant* list = nullptr;
    guint32 modifiers = 0, depth = 0, budget = 0;
    g_variant_get(parameters, "(@aayuuu)", &list, &modifiers, &depth, &budget);
    Question question;
    question.modifiers = ToolboxModifiers(modifiers);
    std::string why;
    bool read = ReadPaths(list, &question.paths, &why);
    g_variant_unref(list);
    if (!read) {
      g_dbus_method_invocation_return_dbus_error(invocation, kErrorInvalid, why.c_str());
      return;
    }
    const char* error = nullptr;
    MenuExport* menu =
        NewMenu(sender, std::move(question), static_cast<int>(std::min(depth, kMaxDepth)),
                std::min<size_t>(budget, kMaxTreeItems), &error, &why);
    if (!menu) {
      g_dbus_method_invocation_return_dbus_error(invocation, error, why.c_str());
      return;
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", menu->path().c_str()));
  }

  // The child of `parent` a step names: at its place with its text, else the one child with
  // its text; -1 when none (or more than one) has it.
  static int32_t ChildAt(const MenuTree& tree, const Node& parent, const Step& step) {
    auto named = [&](int32_t id) {
      const Node* node = tree.Find(id);
      return node && !node->separator && ShownText(node->text) == step.label;
    };
    if (step.index >= 1 && step.index <= parent.children.size() &&
        named(parent.children[step.index - 1]))
      return parent.children[step.index - 1];
    int32_t found = -1;
    for (int32_t child : parent.children) {
      if (!named(child)) continue;
      if (found >= 0) return -1;
      found = child;
    }
    return found;
  }

  // The node the steps lead to in the tree, filling submenus on the way; -1 when they lead
  // nowhere now.
  int32_t Walk(MenuTree& tree, const std::vector<Step>& steps) {
    int32_t at = 0;
    for (const Step& step : steps) {
      const Node* node = tree.Find(at);
      if (!node->filled && !session_.Fill(tree, at)) return -1;
      at = ChildAt(tree, *tree.Find(at), step);
      if (at < 0) return -1;
    }
    return steps.empty() ? -1 : at;
  }

  // Choose and PopUp: an item named by the question that made its menu and the steps to it
  // from the menu's top, so that it can be found whatever happened since (another menu opened,
  // the service started afresh). Carried out on the loop's next turn, and answered then.
  void ChooseOrPopUp(const std::string& sender, bool popUp, GVariant* parameters,
                     GDBusMethodInvocation* invocation) {
    GVariant *list = nullptr, *steps = nullptr;
    guint32 asked = 0, modifiers = 0;
    g_variant_get(parameters, "(@aayu@a(us)u)", &list, &asked, &steps, &modifiers);
    Question question;
    question.modifiers = ToolboxModifiers(asked);
    std::string why;
    bool read = ReadPaths(list, &question.paths, &why);
    std::vector<Step> path = ReadSteps(steps);
    g_variant_unref(list);
    g_variant_unref(steps);
    if (!read || path.empty() || path.size() > kMaxDepth + 1) {
      g_dbus_method_invocation_return_dbus_error(invocation, kErrorInvalid,
                                                 read ? "No item named" : why.c_str());
      return;
    }
    g_object_ref(invocation);
    Later([this, sender, popUp, question = std::move(question), path = std::move(path), modifiers,
           invocation]() mutable {
      WatchedRequest watched(watchdog_);
      Used();
      std::string failure = popUp ? PopUpAt(sender, question, path, modifiers)
                                  : ChooseAt(sender, question, path, modifiers);
      if (failure.empty()) {
        g_dbus_method_invocation_return_value(invocation, nullptr);
      } else {
        g_dbus_method_invocation_return_dbus_error(invocation, kErrorGone, failure.c_str());
      }
      g_object_unref(invocation);
    });
  }

  // The kept menu for the question, or a new one; then the node the steps lead to. A kept menu
  // read before a change may not find an item that a fresh one would: then a fresh one is read.
  std::pair<MenuExport*, int32_t> Find(const std::string& sender, const Question& question,
                                       const std::vector<Step>& steps) {
    for (auto menu = exports_.rbegin(); menu != exports_.rend(); ++menu) {
      if ((*menu)->tree().question() != question) continue;
      int32_t id = Walk((*menu)->tree(), steps);
      if (id > 0) return {menu->get(), id};
      break;
    }
    const char* error = nullptr;
    std::string why;
    MenuExport* menu = NewMenu(sender, question, 0, 0, &error, &why);
    if (!menu) return {nullptr, -1};
    return {menu, Walk(menu->tree(), steps)};
  }

  std::string ChooseAt(const std::string& sender, const Question& question,
                       const std::vector<Step>& steps, guint32 modifiers) {
    if (popup_) EndPopUp();
    auto [menu, id] = Find(sender, question, steps);
    if (menu && id > 0 && session_.Choose(menu->tree(), id, ToolboxModifiers(modifiers))) return {};
    return CannotChoose(steps.back().label);
  }

  std::string PopUpAt(const std::string& sender, const Question& question,
                      const std::vector<Step>& steps, guint32 modifiers) {
    if (!driver_) return "The menu service has no display";
    if (popup_) EndPopUp();
    auto [menu, id] = Find(sender, question, steps);
    // A Wayland client cannot put a menu up at the pointer over another program's window: a
    // folder opens instead, as choosing it does, and shows its items there; anything else pops
    // up from a small window of the service's own.
    const Node* node = menu && id > 0 ? menu->tree().Find(id) : nullptr;
    if (node && node->choosable && !driver_->PlacesMenusAtPointer())
      return ChooseAt(sender, question, steps, modifiers);
    MenuRef submenu = menu && id > 0 ? session_.PointTo(menu->tree(), id) : nullptr;
    if (!submenu) return CannotChoose(steps.back().label);
    tb::events::SetCurrentKeyModifiers(ToolboxModifiers(modifiers));
    popup_ = submenu;
    popupMenu_ = menu;
    driver_->MenuOpened(submenu);
    return {};
  }

  // Says where the person looks that the item they chose is no longer there; the text, for
  // the client.
  std::string CannotChoose(const std::string& label) {
    std::string text =
        "“" + PrintableText(label) + "” can no longer be chosen: it is not in the menu any more.";
    std::fprintf(stderr, "vantorel-desktop: %s\n", text.c_str());  // the session's log too
    if (browser_) browser_->Alert(text);
    return text;
  }

  void PopUpDone(const tb::drivers::gtk::MenuOutcome& outcome) {
    if (!popup_) {
      // A menu of a folder window the browser opened as the Finder's fallback.
      tracking_.Finish(outcome.menu, outcome.item, outcome.commandResult);
      return;
    }
    WatchedRequest watched(watchdog_);
    MenuRef shown = std::exchange(popup_, nullptr);
    popupMenu_ = nullptr;
    driver_->MenuClosed(shown);
    session_.Finish(outcome.menu, outcome.item, outcome.commandResult);
    Used();
  }

  void EndPopUp() {
    if (popup_ && driver_) driver_->MenuClosed(std::exchange(popup_, nullptr));
    popup_ = nullptr;
    popupMenu_ = nullptr;
    session_.Close();
  }

  GDBusConnection* bus_;
  cmm::MenuTracking& tracking_;
  MenuSession session_;
  ItemIcons icons_;
  Watchdog watchdog_;
  double idle_;
  std::string token_;
  std::deque<std::unique_ptr<MenuExport>> exports_;  // oldest first
  tb::drivers::gtk::Driver* driver_ = nullptr;
  browser::Browser* browser_ = nullptr;
  MenuRef popup_ = nullptr;
  MenuExport* popupMenu_ = nullptr;
  unsigned serial_ = 0;
  guint registration_ = 0;
  guint owner_ = 0;
  guint ownerWatch_ = 0;
  gulong closed_ = 0;
  guint release_ = 0;
  bool nameLost_ = false;
  bool busLost_ = false;
  bool toldLost_ = false;
  Clock::time_point lastUse_;
};

}  // namespace

int RunMenuService(cmm::ContextualMenuHost& host, finder::Callbacks callbacks,
                   const Options& options) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    std::fprintf(stderr, "vantorel-desktop: no session bus: %s\n", error ? error->message : "");
    if (error) g_error_free(error);
    return 1;
  }
  // A plug-in's request to the Finder, when this process is the Finder, goes to the person's
  // own desktop when one runs; the browser (or, without a screen, the journal) otherwise.
  int status = 0;
  cmm::MenuTracking tracking(host);
  if (options.screen) {
    tb::drivers::gtk::Driver driver;
    tb::drivers::SetScreenDriver(&driver);
    {
      browser::Browser browser(tracking, driver);
      finder::SetCallbacks(ToPersonsDesktop(bus, browser::ShowRequestsIn(browser, callbacks)));
      Service service(bus, tracking, options);
      status = service.Run(&driver, &browser) ? 0 : 1;
      finder::SetCallbacks({});
    }
    tb::drivers::SetScreenDriver(nullptr);
  } else {
    tb::events::UseMainContextWait();
    finder::SetCallbacks(ToPersonsDesktop(bus, callbacks));
    Service service(bus, tracking, options);
    status = service.Run(nullptr, nullptr) ? 0 : 1;
    finder::SetCallbacks({});
    tb::events::SetIdleWait(nullptr);
  }
  g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  return status;
}

}  // namespace desktop::menu_service
