#include "desktop/menu_service/menu_service.h"

#include <gio/gio.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include <DriverInput.h>
#include <GtkDriver.h>
#include <HostProcesses.h>
#include <MacWindows.h>
#include <MainContextWait.h>
#include <WindowView.h>
#include "desktop/browser/browser.h"
#include "desktop/browser/finder_view.h"
#include "desktop/menu_service/desktop_finder.h"
#include "desktop/menu_service/menu_export.h"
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

class Service {
 public:
  Service(GDBusConnection* bus, cmm::MenuTracking& tracking, const Options& options)
      : bus_(bus),
        tracking_(tracking),
        session_(tracking_),
        icons_(IconFolder()),
        watchdog_(options.requestSeconds),
        idle_(options.idleSeconds) {}
  ~Service() {
    exported_.reset();
    session_.Close();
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
      if (busy) lastUse_ = Clock::now();
      double left = idle_ - std::chrono::duration<double>(Clock::now() - lastUse_).count();
      if (!busy && left <= 0) break;
      if (!tb::events::RunLoopOnce(busy ? kEventDurationForever : left)) break;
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

  static void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                     const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                     gpointer data) {
    auto* self = static_cast<Service*>(data);
    WatchedRequest watched(self->watchdog_);
    self->lastUse_ = Clock::now();
    if (g_str_equal(method, "Open")) {
      self->Open(parameters, invocation);
    } else if (g_str_equal(method, "PopUp")) {
      self->PopUp(parameters, invocation);
    } else if (g_str_equal(method, "Close")) {
      const gchar* path = nullptr;
      g_variant_get(parameters, "(&o)", &path);
      if (self->exported_ && self->exported_->path() == path && !self->popup_) self->EndMenu();
      g_dbus_method_invocation_return_value(invocation, nullptr);
    } else {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                            "No method %s", method);
    }
  }

  void Open(GVariant* parameters, GDBusMethodInvocation* invocation) {
    const gchar** paths = nullptr;
    guint32 modifiers = 0, depth = 0, budget = 0;
    g_variant_get(parameters, "(^a&suuu)", &paths, &modifiers, &depth, &budget);
    std::vector<FSSpec> items;
    std::string missing;
    for (const gchar** p = paths; p && *p; ++p) {
      FSSpec spec;
      if (!script::SpecForPath(*p, &spec)) {
        missing = *p;
        break;
      }
      items.push_back(spec);
    }
    g_free(paths);
    if (!missing.empty() || items.empty()) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.vantorel.Menus.Error.NoSuchItem",
                                                 missing.empty() ? "No items" : missing.c_str());
      return;
    }
    EndMenu();
    if (!session_.Open(items, ToolboxModifiers(modifiers), static_cast<int>(depth), budget) ||
        session_.Find(0)->children.empty()) {
      session_.Close();
      g_dbus_method_invocation_return_dbus_error(invocation, "org.vantorel.Menus.Error.NoMenu",
                                                 "No plug-in has items for these items");
      return;
    }
    std::string path = std::string(kObjectPath) + "/menu/" + std::to_string(++serial_);
    MenuExport::Actions actions;
    actions.choose = [this](int32_t id, guint32 modifiers) {
      Later([this, id, modifiers, serial = serial_] {
        if (serial != serial_ || popup_) return;  // a later menu replaced it meanwhile
        WatchedRequest watched(watchdog_);
        lastUse_ = Clock::now();
        if (session_.Choose(id, ToolboxModifiers(modifiers))) exported_.reset();
      });
    };
    actions.close = [this] {
      Later([this, serial = serial_] {
        if (serial == serial_ && !popup_) EndMenu();
      });
    };
    actions.used = [this] { lastUse_ = Clock::now(); };
    exported_ =
        std::make_unique<MenuExport>(bus_, path, session_, icons_, watchdog_, std::move(actions));
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
  }

  void PopUp(GVariant* parameters, GDBusMethodInvocation* invocation) {
    const gchar* path = nullptr;
    gint32 id = 0;
    guint32 modifiers = 0;
    g_variant_get(parameters, "(&oiu)", &path, &id, &modifiers);
    if (!exported_ || exported_->path() != path || popup_) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.vantorel.Menus.Error.NoMenu",
                                                 "That menu is no longer open");
      return;
    }
    if (!driver_) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.vantorel.Menus.Error.NoScreen",
                                                 "The menu service has no display");
      return;
    }
    MenuRef submenu = session_.PointTo(id);
    if (!submenu) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.vantorel.Menus.Error.NoMenu",
                                                 "The item has no submenu");
      return;
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
    tb::events::SetCurrentKeyModifiers(ToolboxModifiers(modifiers));
    popup_ = submenu;
    driver_->MenuOpened(submenu);
  }

  void PopUpDone(const tb::drivers::gtk::MenuOutcome& outcome) {
    if (!popup_) {
      // A menu of a folder window the browser opened as the Finder's fallback.
      tracking_.Finish(outcome.menu, outcome.item, outcome.commandResult);
      return;
    }
    WatchedRequest watched(watchdog_);
    MenuRef shown = std::exchange(popup_, nullptr);
    driver_->MenuClosed(shown);
    session_.Finish(outcome.menu, outcome.item, outcome.commandResult);
    exported_.reset();
    lastUse_ = Clock::now();
  }

  void EndMenu() {
    if (popup_ && driver_) driver_->MenuClosed(std::exchange(popup_, nullptr));
    exported_.reset();
    session_.Close();
  }

  GDBusConnection* bus_;
  cmm::MenuTracking& tracking_;
  MenuSession session_;
  ItemIcons icons_;
  Watchdog watchdog_;
  double idle_;
  std::unique_ptr<MenuExport> exported_;
  tb::drivers::gtk::Driver* driver_ = nullptr;
  browser::Browser* browser_ = nullptr;
  MenuRef popup_ = nullptr;
  unsigned serial_ = 0;
  guint registration_ = 0;
  guint owner_ = 0;
  bool nameLost_ = false;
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
