// What the benchmarks of the file managers' extensions share: the run's session (the built
// plug-in on the run's disk, a private session bus that starts the built menu service, an X
// server), and the X server read and driven directly, fast enough to time a menu.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "bench/bench_support.h"
#include "tests/support/session_bus.h"

namespace bench::screen {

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

inline Session& TheSession() {
  static Session session;
  return session;
}

// The processor time a process has used so far, in milliseconds (0 when it is gone).
inline double CpuMs(pid_t pid) {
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
inline std::set<Window> MenuWindows(Display* x) {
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

inline void Key(Display* x, KeySym sym, bool shift) {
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

// The file manager's main window: the first viewable, wide, managed one (a minute at most).
inline Window MainWindow(Display* x) {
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
  return window;
}

// A click low in the window, on its folder view: the keys then go there. The file manager has
// a moment to read the folder first.
inline void ClickInto(Display* x, Window window) {
  XWindowAttributes a;
  if (!window || !XGetWindowAttributes(x, window, &a)) return;
  XWarpPointer(x, None, DefaultRootWindow(x), 0, 0, 0, 0, a.x + a.width - 40, a.y + a.height - 60);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  XTestFakeButtonEvent(x, 1, True, CurrentTime);
  XTestFakeButtonEvent(x, 1, False, CurrentTime);
  XFlush(x);
}

// Times the menu of the focused folder view, from the key that opens it (Shift+F10, or the Menu
// key with `menuKey`, through XTest) to its window on the screen, once per iteration; `service`
// (0: none) is the menu service's process. `pause` apart, the right-clicks are not taken for
// one asked again (extensions reuse the menu of a question asked again within a second).
inline void TimeMenuShown(benchmark::State& state, Display* x, pid_t fileManager,
                          const char* cpuCounter, pid_t service, bool menuKey = false,
                          std::chrono::milliseconds pause = {}) {
  std::set<Window> before = MenuWindows(x);
  double ownStart = CpuMs(fileManager), serviceStart = service ? CpuMs(service) : 0;
  for (auto _ : state) {
    auto start = Clock::now();
    Key(x, menuKey ? XK_Menu : XK_F10, !menuKey);
    bool shown = Until([&] { return MenuWindows(x).size() > before.size(); });
    auto elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (!shown) {
      state.SkipWithError("no menu");
      break;
    }
    state.SetIterationTime(elapsed);
    Key(x, XK_Escape, false);
    Until([&] { return MenuWindows(x).size() <= before.size(); });
    std::this_thread::sleep_for(pause);
  }
  // What the machine spent on a right-click, whatever else it was running: the file manager's
  // processor time, and the menu service's.
  double n = static_cast<double>(state.iterations());
  state.counters[cpuCounter] = (CpuMs(fileManager) - ownStart) / n;
  if (service) state.counters["service cpu ms"] = (CpuMs(service) - serviceStart) / n;
}

}  // namespace bench::screen
