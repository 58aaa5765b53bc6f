// What the Thunar extension costs a right-click on a folder of 100 and of 1,000 items (the usual
// mix).
//
// ThunarProvider: the extension's provider call, the time Thunar waits on us while it builds its
// menu (open the menu on the service, read it to the budget, make Thunar's items), against
// ServiceRoundTrip, the least any request to the service costs, in the same run.
// ThunarMenuShown: a real Thunar on its own X server, from the key that opens the folder's menu
// (Shift+F10, sent through XTest) to the menu's window on the screen, without the extension (0)
// and with it (1).
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "bench/bench_support.h"
#include "hosts/thunar/thunar_menu.h"
#include "menu_client.h"
#include "tests/support/session_bus.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The run's session: the built plug-in on the run's disk, a folder of 1,000 items, a private
// session bus that starts the built menu service, and an X server.
struct Session {
  fs::path root;
  tb::test::SessionBus bus;
  pid_t xvfb = 0;
  std::string display;

  Session() {
    const fs::path& disk = bench::Disk();
    root = disk / "session";
    fs::path plugins = disk / "Library" / "Contextual Menu Items";
    fs::create_directories(plugins);
    fs::copy(fs::path(VANTOREL_BINARY_DIR) / "Vantorel.plugin", plugins / "Vantorel.plugin",
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    setenv("VANTOREL_RUNTIME_DIR", (root / "run").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("VANTOREL_LAUNCHER", "journal", 1);
    StartX();
    bus.Start(root / "bus", {fs::path(VANTOREL_BINARY_DIR) / "dbus-1" / "services"});
  }
  ~Session() {
    bus.Stop();
    if (xvfb > 0) kill(xvfb, SIGTERM), waitpid(xvfb, nullptr, 0);
  }
  void StartX() {
    for (int n = 400 + getpid() % 100; n < 600; ++n) {
      std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
      if (fs::exists(socket) || fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
      display = ":" + std::to_string(n);
      xvfb = fork();
      if (xvfb == 0) {
        execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
      }
      for (int i = 0; i < 200 && !fs::exists(socket); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      setenv("DISPLAY", display.c_str(), 1);
      return;
    }
  }
};

Session& TheSession() {
  static Session session;
  return session;
}

void ServiceRoundTrip(benchmark::State& state) {
  Session& session = TheSession();
  vantorel::hosts::MenuClient client(session.bus.connection(), 20000);
  vantorel::hosts::MenuItem root;
  client.Open({bench::MixedFolder("menu", 10).string()}, 0, 0, 10, &root);  // the service runs
  for (auto _ : state) {
    GVariant* reply = g_dbus_connection_call_sync(
        session.bus.connection(), "org.vantorel.Menus", client.menuPath().c_str(),
        "com.canonical.dbusmenu", "GetProperty", g_variant_new("(is)", 0, "children-display"),
        nullptr, G_DBUS_CALL_FLAGS_NONE, 20000, nullptr, nullptr);
    if (!reply) state.SkipWithError("the service did not answer");
    if (reply) g_variant_unref(reply);
  }
}
BENCHMARK(ServiceRoundTrip)->Unit(benchmark::kMillisecond);

void ThunarProvider(benchmark::State& state) {
  Session& session = TheSession();
  size_t items = 0;
  fs::path folder = bench::MixedFolder("menu", static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // A client of its own each time: a client hands back its last menu for a repeated question.
    vantorel::hosts::MenuClient client(session.bus.connection(), 20000);
    GList* list = vantorel::thunar::MenuItemsFor(client, {folder.string()});
    if (!list) state.SkipWithError("no menu");
    items = g_list_length(list);
    g_list_free_full(list, g_object_unref);
  }
  state.counters["top items"] = static_cast<double>(items);
}
BENCHMARK(ThunarProvider)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The processor time a process has used so far, in milliseconds (0 when it is gone).
double CpuMs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (pid <= 0 || !std::getline(in, line)) return 0;
  // Fields 14 and 15 (user and system time) follow the command name's closing parenthesis.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i >= 14) ticks += std::stod(field);
  return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A GTK menu's window: a viewable override-redirect window on the root.
std::set<Window> MenuWindows(Display* x) {
  std::set<Window> shown;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return shown;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(x, children[i], &a) && a.map_state == IsViewable &&
        a.override_redirect)
      shown.insert(children[i]);
  }
  if (children) XFree(children);
  return shown;
}

void Key(Display* x, KeySym sym, bool shift) {
  KeyCode shiftCode = XKeysymToKeycode(x, XK_Shift_L);
  if (shift) XTestFakeKeyEvent(x, shiftCode, True, CurrentTime);
  XTestFakeKeyEvent(x, XKeysymToKeycode(x, sym), True, CurrentTime);
  XTestFakeKeyEvent(x, XKeysymToKeycode(x, sym), False, CurrentTime);
  if (shift) XTestFakeKeyEvent(x, shiftCode, False, CurrentTime);
  XFlush(x);
}

// Waits until `shown` says so (a minute at most); false when it never did.
template <typename F>
bool Until(F shown) {
  auto end = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < end) {
    if (shown()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

void ThunarMenuShown(benchmark::State& state) {
  Session& session = TheSession();
  bool withExtension = state.range(0) != 0;
  fs::path folder = bench::MixedFolder("menu", static_cast<int>(state.range(1)));
  fs::path extensions =
      withExtension ? fs::path(VANTOREL_BINARY_DIR) / "thunarx" : session.root / "no-extensions";
  fs::create_directories(extensions);
  if (withExtension) {
    vantorel::hosts::MenuClient client(session.bus.connection(), 20000);
    vantorel::hosts::MenuItem root;
    client.Open({folder.string()}, 0, 0, 10, &root);  // the service runs
  }
  pid_t thunar = fork();
  if (thunar == 0) {
    execlp("unshare", "unshare", "-m", "--propagation", "private", "sh", "-c",
           "mount --bind \"$0\" \"$1\" && exec thunar \"$2\"", extensions.c_str(),
           THUNARX_EXTENSIONS_DIR, folder.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  Display* x = XOpenDisplay(session.display.c_str());
  // Menus come and go while the tree is read: a window gone meanwhile is no error.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  // Thunar's window, then a click on its background: the keys go to the folder view.
  Window window = 0;
  Until([&] {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count && !window; ++i) {
      XWindowAttributes a;
      if (XGetWindowAttributes(x, children[i], &a) && a.map_state == IsViewable &&
          !a.override_redirect && a.width > 300)
        window = children[i];
    }
    if (children) XFree(children);
    return window != 0;
  });
  XWindowAttributes a;
  XGetWindowAttributes(x, window, &a);
  XWarpPointer(x, None, DefaultRootWindow(x), 0, 0, 0, 0, a.x + a.width - 40, a.y + a.height - 60);
  std::this_thread::sleep_for(std::chrono::seconds(2));  // Thunar reads the folder
  XTestFakeButtonEvent(x, 1, True, CurrentTime);
  XTestFakeButtonEvent(x, 1, False, CurrentTime);
  XFlush(x);
  std::set<Window> before = MenuWindows(x);
  pid_t service = session.bus.OwnerPid("org.vantorel.Menus");
  double thunarStart = CpuMs(thunar), serviceStart = withExtension ? CpuMs(service) : 0;
  for (auto _ : state) {
    auto start = Clock::now();
    Key(x, XK_F10, true);
    bool shown = Until([&] { return MenuWindows(x).size() > before.size(); });
    auto elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (!shown) state.SkipWithError("no menu");
    state.SetIterationTime(elapsed);
    Key(x, XK_Escape, false);
    Until([&] { return MenuWindows(x).size() <= before.size(); });
  }
  // What the machine spent on a right-click, whatever else it was running: Thunar's processor
  // time, and the menu service's.
  double n = static_cast<double>(state.iterations());
  state.counters["thunar cpu ms"] = (CpuMs(thunar) - thunarStart) / n;
  if (withExtension) state.counters["service cpu ms"] = (CpuMs(service) - serviceStart) / n;
  XCloseDisplay(x);
  kill(thunar, SIGTERM);
  waitpid(thunar, nullptr, 0);
}
BENCHMARK(ThunarMenuShown)
    ->ArgsProduct({{0, 1}, {100, 1000}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

}  // namespace
