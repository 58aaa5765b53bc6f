// The file managers people use (Nautilus, Nemo, Caja, Dolphin), each run for a test on the
// test's X server and private session bus (file_manager_launch.h), and driven as a person
// would: xdotool clicks and keys, and what shows read back through AT-SPI.
#pragma once

#include <gio/gio.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/atspi_tree.h"
#include "tests/support/file_manager_launch.h"
#include "tests/support/screen_fixture.h"

namespace screentest::fm {

namespace fs = std::filesystem;
using atspi::Node;

// Whether an object is on the screen. GTK 4 never says "showing": it says "visible" and gives
// a place; GTK 3 gives its hidden menu bar's items a place far off the screen.
inline bool Shown(const Node& node) {
  if (node.Showing()) return true;
  if (!node.Has(ATSPI_STATE_VISIBLE)) return false;
  AtspiComponent* component = atspi_accessible_get_component_iface(node.get());
  if (!component) return false;
  AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr);
  g_object_unref(component);
  bool placed = r && r->width > 1 && r->height > 1 && r->x > -10000 && r->y > -10000;
  g_free(r);
  return placed;
}

inline AtspiRect Extents(const Node& node) {
  AtspiRect out{0, 0, 0, 0};
  AtspiComponent* component = node ? atspi_accessible_get_component_iface(node.get()) : nullptr;
  if (!component) return out;
  if (AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr)) {
    out = *r;
    g_free(r);
  }
  g_object_unref(component);
  return out;
}

inline bool IsMenuEntry(const Node& n) {
  switch (n.Role()) {
    case ATSPI_ROLE_MENU_ITEM:
    case ATSPI_ROLE_MENU:
    case ATSPI_ROLE_CHECK_MENU_ITEM:
    case ATSPI_ROLE_RADIO_MENU_ITEM:
      return true;
    default:
      return false;
  }
}

// Qt 5 leaves pop-up menus out of its application's tree: they are reached only through the
// event that tells one shows. The watcher keeps the pop-ups shown since it started.
class PopUpWatcher {
 public:
  void Start() {
    atspi_init();
    listener_ = atspi_event_listener_new(&PopUpWatcher::Heard, this, nullptr);
    atspi_event_listener_register(listener_, "object:state-changed:showing", nullptr);
  }
  // The listener stays registered: deregistering waits on the registry, and libatspi then
  // handles the events queued meanwhile, crashing on one from an application that has quit
  // (the menu service, in a test that ends it). A test process has one file manager at a time.
  ~PopUpWatcher() = default;
  const std::vector<Node>& popUps() const { return popUps_; }

 private:
  static void Heard(AtspiEvent* event, void* self) {
    auto* watcher = static_cast<PopUpWatcher*>(self);
    if (event->detail1 && event->source)
      if (Node source(static_cast<AtspiAccessible*>(g_object_ref(event->source)));
          source.Role() == ATSPI_ROLE_POPUP_MENU)
        watcher->popUps_.push_back(source);
    g_boxed_free(ATSPI_TYPE_EVENT, event);
  }
  AtspiEventListener* listener_ = nullptr;
  std::vector<Node> popUps_;
};

// Points the session's per-user folders into `dir`, so that the accessibility bus and
// everything a file manager writes stay the test's own. Call before the test's screen and
// session bus start (the bus's services inherit the environment).
inline void IsolateSession(const fs::path& dir) {
  for (const char* sub : {"run", "config", "cache", "data", "home"})
    fs::create_directories(dir / sub);
  chmod((dir / "run").c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  // No dconf on a private bus: settings stay in memory, at their defaults.
  setenv("GSETTINGS_BACKEND", "memory", 1);
  // The test itself is no application for screen readers: it would have to answer its own
  // questions while it waits for their answers.
  setenv("NO_AT_BRIDGE", "1", 1);
}

// The accessibility bus as the session bus starts it: a folder of services to give the bus.
// Call once the test's screen runs: the programs the bus starts from then on (the menu service)
// join the accessibility bus, so their windows are read too.
inline fs::path AccessibilityServices(const fs::path& dir) {
  unsetenv("NO_AT_BRIDGE");
  fs::path a11y = "/usr/share/dbus-1/services/org.a11y.Bus.service";
  fs::create_directories(dir);
  if (fs::exists(a11y)) fs::copy(a11y, dir / a11y.filename(), fs::copy_options::skip_existing);
  return dir;
}

// Says on the bus that accessibility is wanted, as a screen reader does: the file managers
// then join the accessibility bus as they start.
inline bool EnableAccessibility(GDBusConnection* bus) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
      g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(TRUE)), nullptr,
      G_DBUS_CALL_FLAGS_NONE, 20000, nullptr, nullptr);
  if (reply) g_variant_unref(reply);
  return reply != nullptr;
}

// Polls `found` until it gives an object or the time is up, serving the loop meanwhile (the
// accessibility events arrive there).
inline Node WaitFor(const std::function<Node()>& found, double seconds = 30) {
  Node node;
  PumpUntil([&] { return bool(node = found()); }, seconds);
  return node;
}

class FileManager {
 public:
  FileManager() = default;
  FileManager(const FileManager&) = delete;
  FileManager& operator=(const FileManager&) = delete;
  ~FileManager() { Stop(); }

  // Starts `kind` showing `folder`, with the modules of `extensions` among its extensions
  // when given, on the screen and bus of the environment; `home` is its home folder. Empty, or
  // why it did not start.
  std::string Start(const FileManagerKind& kind, const fs::path& folder, const fs::path& home,
                    const fs::path& extensions = {}) {
    kind_ = kind;
    watcher_.Start();
    pid_ = Launch(kind, folder, home, extensions);
    if (pid_ == -2) return "no mount namespace for the extension folder (unshare -m)";
    if (pid_ < 0) return "cannot start " + kind.command[0];
    // A file manager in a folder shows the folder's name in its window's title.
    std::string title = folder.filename().string();
    bool shown = PumpUntil(
        [&] {
          app_ = atspi::Application(kind.application);
          window_ = atspi::Find(
              app_,
              [&](const Node& n) {
                return n.Role() == ATSPI_ROLE_FRAME && n.Name().find(title) != std::string::npos;
              },
              1);
          return bool(window_) || !Runs();
        },
        90);
    if (!shown || !window_) return kind.name + (Runs() ? " showed no window" : " ended at start");
    return "";
  }

  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = 0;
    }
  }

  bool Runs() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
  const Node& application() const { return app_; }
  const Node& window() const { return window_; }
  pid_t pid() const { return pid_; }

  // The folder's item of that name in the window's view, once it shows.
  Node Item(const std::string& name, double seconds = 60) {
    Node found;
    PumpUntil(
        [&] {
          found = atspi::Find(
              window_,
              [&](const Node& n) {
                AtspiRole role = n.Role();
                return (role == ATSPI_ROLE_TABLE_CELL || role == ATSPI_ROLE_ICON ||
                        role == ATSPI_ROLE_LIST_ITEM) &&
                       n.Name() == name;
              },
              30);
          return bool(found);
        },
        seconds);
    return found;
  }

  // Opens the item's menu as a person would: a right-click on the item's name (below its
  // icon, which may be blank without an icon theme), or, where the item has no place on the
  // screen, selecting it and pressing the menu key.
  bool OpenItemMenu(const std::string& name) {
    Node item = Item(name);
    if (!item) return false;
    AtspiRect r = Extents(item);
    if (r.width > 1 && r.height > 1) {
      Click(r.x + r.width / 2, r.y + r.height - 8, 3);
    } else {
      if (!Select(item)) return false;
      PressKey("shift+F10");
    }
    return WaitForMenu();
  }

  // Opens the menu of the folder itself: a right-click on the view where no item is, its
  // bottom right corner (the items fill it from the top left).
  bool OpenBackgroundMenu(const std::string& anyItem) {
    Node view = ViewOf(Item(anyItem));
    AtspiRect r = Extents(view);
    if (r.width < 40 || r.height < 40) return false;
    Click(r.x + r.width - 20, r.y + r.height - 20, 3);
    return WaitForMenu();
  }

  // The entry of that name in a menu on the screen, or an empty node.
  Node ShownMenuEntry(const std::string& name) const {
    Node found;
    ForEachMenuEntry([&](const Node& n) {
      if (n.Name() == name) found = n;
      return !found;
    });
    return found;
  }
  Node WaitForMenuEntry(const std::string& name, double seconds = 30) const {
    Node found;
    PumpUntil([&] { return bool(found = ShownMenuEntry(name)); }, seconds);
    return found;
  }

  // The names of the entries of the menus on the screen (for messages).
  std::vector<std::string> ShownMenuEntries() const {
    std::vector<std::string> names;
    ForEachMenuEntry([&](const Node& n) {
      names.push_back(n.Name());
      return true;
    });
    return names;
  }

  // Moves the keyboard's selection down the entry's menu until it is on the entry.
  static bool SelectByKeys(const Node& entry) {
    for (int step = 0; step < 80; ++step) {
      // GTK 4 and Qt say the entry the keys reached is focused, GTK 3 that it is selected.
      if (PumpUntil(
              [&] { return entry.Has(ATSPI_STATE_FOCUSED) || entry.Has(ATSPI_STATE_SELECTED); },
              0.3))
        return true;
      PressKey("Down");
    }
    return false;
  }

  // Chooses a menu entry (or opens its submenu) as a click would. GTK 4 places a pop-over's
  // entries within the pop-over, not on the screen, and on Wayland no menu's place is known
  // but to the compositor: there the keyboard reaches the entry.
  bool Activate(const Node& entry) const {
    if (!kind_.menuPlacesOnScreen) return SelectByKeys(entry) && PressKey("Return");
    AtspiRect r = Extents(entry);
    if (r.width <= 1 || r.height <= 1) return false;
    Click(r.x + r.width / 2, r.y + r.height / 2, 1);
    return true;
  }

  // Opens a menu entry's submenu as a person does: pointing at it (a click on an entry with a
  // submenu activates it in some file managers, which then build their menu again). GTK 4's
  // pop-overs are driven with the keyboard, as Activate does.
  bool OpenSubmenu(const Node& entry) const {
    if (!kind_.menuPlacesOnScreen) return Activate(entry);
    AtspiRect r = Extents(entry);
    if (r.width <= 1 || r.height <= 1) return false;
    MoveTo(r.x + r.width / 2, r.y + r.height / 2);
    return true;
  }

  void CloseMenu() { PressKey("Escape"); }

 private:
  // Selects the item through its view's selection (one item alone).
  static bool Select(const Node& item) {
    AtspiAccessible* parent = atspi_accessible_get_parent(item.get(), nullptr);
    if (!parent) return false;
    Node view(parent);
    AtspiSelection* selection = atspi_accessible_get_selection_iface(view.get());
    if (!selection) return false;
    atspi_selection_clear_selection(selection, nullptr);
    gint index = atspi_accessible_get_index_in_parent(item.get(), nullptr);
    bool selected = atspi_selection_select_child(selection, index, nullptr);
    g_object_unref(selection);
    return selected;
  }

  // The view holding an item: the first of its ancestors much taller than it.
  static Node ViewOf(const Node& item) {
    if (!item) return {};
    AtspiRect own = Extents(item);
    Node at = item;
    for (int i = 0; i < 12; ++i) {
      AtspiAccessible* parent = atspi_accessible_get_parent(at.get(), nullptr);
      if (!parent) return {};
      at = Node(parent);
      AtspiRect r = Extents(at);
      if (r.height > 3 * std::max(own.height, 40)) return at;
    }
    return {};
  }

  bool WaitForMenu() const {
    return PumpUntil([&] { return !ShownMenuEntries().empty(); }, 30);
  }

  // Visits the menu entries on the screen, the application's and the pop-ups', until `visit`
  // says to stop. The views of items are not searched: a big folder's would take long.
  void ForEachMenuEntry(const std::function<bool(const Node&)>& visit) const {
    std::function<bool(const Node&, int)> walk = [&](const Node& at, int depth) {
      if (!at || depth == 0) return true;
      for (const Node& child : at.Children()) {
        AtspiRole role = child.Role();
        if (IsMenuEntry(child) && Shown(child) && !visit(child)) return false;
        if (role == ATSPI_ROLE_TABLE || role == ATSPI_ROLE_TREE_TABLE ||
            role == ATSPI_ROLE_LAYERED_PANE || role == ATSPI_ROLE_LIST)
          continue;
        if (!walk(child, depth - 1)) return false;
      }
      return true;
    };
    if (!walk(app_, 40)) return;
    // Qt gives a pop-up's entries no state of their own: they show while it does.
    for (auto it = watcher_.popUps().rbegin(); it != watcher_.popUps().rend(); ++it) {
      if (!it->Showing()) continue;
      for (const Node& child : it->Children())
        if (IsMenuEntry(child) && !visit(child)) return;
    }
  }

  FileManagerKind kind_;
  PopUpWatcher watcher_;
  pid_t pid_ = 0;
  Node app_;
  Node window_;
};

}  // namespace screentest::fm
