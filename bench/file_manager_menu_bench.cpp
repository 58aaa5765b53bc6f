// What each file manager's extension adds to a right-click on a folder of 1,000 items (the usual
// mix): a real Nautilus, Nemo, Caja and Dolphin on the run's X server, from the key that opens
// the folder view's menu (the Menu key, through XTest) to the menu's window on the screen, without
// the extension (0) and with it (1), in the same run; with the processor time the file manager
// and the menu service spent.
//
// FileManagerSelectionChange: what a selection change costs Nautilus (which asks its extensions
// for the selection's items and the folder's on every change) and Caja (which asks at the
// right-click): the longest the file manager's main thread left a ping of the window manager's
// kind (_NET_WM_PING, answered by GTK on that thread) unanswered in the 400 ms after the arrow
// key that moves the selection in the 1,000-item folder, without the extension, with it, and
// with it while the service does not answer. Run
// each case in a process of its own (--benchmark_filter): after one file manager's case, the
// next one's ping went unanswered in the same process.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "bench/screen_session.h"
#include "menu_client.h"
#include "tests/hosts/file_managers/file_manager_kinds.h"

namespace {

namespace fs = std::filesystem;
using namespace bench::screen;

// The 1,000-item folder (the usual mix) the file managers are measured on.
fs::path WorkFolder() {
  fs::path folder = bench::Disk() / "file managers" / "Work";
  if (!fs::exists(folder)) bench::MakeMixedFolder(folder, 1000);
  return folder;
}

// Starts the menu service with a question about `folder`; its process.
pid_t RunningService(Session& session, const fs::path& folder) {
  vantorel::hosts::MenuClient client(session.bus.connection(), 20000);
  vantorel::hosts::MenuItem root;
  client.Open({folder.string()}, 0, 0, 10, &root);
  return session.bus.OwnerPid("org.vantorel.Menus");
}

void FileManagerMenuShown(benchmark::State& state) {
  const auto& c = vantorel::hosts::test::FileManagerCases()[state.range(0)];
  bool withExtension = state.range(1) != 0;
  state.SetLabel(c.kind.name + (withExtension ? " with the extension" : " alone"));
  fs::path extensions = fs::path(VANTOREL_BINARY_DIR) / c.buildFolder;
  if (withExtension && !fs::is_directory(extensions)) {
    state.SkipWithError("the extension was not built");
    return;
  }
  Session& session = TheSession();
  setenv("GSETTINGS_BACKEND", "memory", 1);  // no dconf on the private bus
  // The file manager shows a folder holding the 1,000-item folder alone, selected: its menu is
  // the 1,000-item folder's, wherever each file manager places the item.
  fs::path folder = WorkFolder();
  fs::path parent = folder.parent_path();
  pid_t service = withExtension ? RunningService(session, folder) : 0;
  fs::path home = session.root / ("home " + c.kind.name);
  fs::create_directories(home);
  pid_t fileManager =
      screentest::fm::Launch(c.kind, parent, home, withExtension ? extensions : fs::path());
  if (fileManager < 0) {
    state.SkipWithError("the file manager did not start");
    return;
  }
  Display* x = XOpenDisplay(session.display.c_str());
  if (!x) {
    kill(fileManager, SIGTERM);
    waitpid(fileManager, nullptr, 0);
    state.SkipWithError("no connection to the run's X server");
    return;
  }
  // Menus come and go while the tree is read: a window gone meanwhile is no error.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  ClickInto(x, MainWindow(x));
  KeyCode control = XKeysymToKeycode(x, XK_Control_L);
  XTestFakeKeyEvent(x, control, True, CurrentTime);
  Key(x, XK_a, false);
  XTestFakeKeyEvent(x, control, False, CurrentTime);
  XFlush(x);
  // The Menu key: Dolphin takes no Shift+F10.
  TimeMenuShown(state, x, fileManager, "file manager cpu ms", service, true,
                std::chrono::milliseconds(1100));
  XCloseDisplay(x);
  kill(fileManager, SIGTERM);
  waitpid(fileManager, nullptr, 0);
}
// The time until the window's client answers a _NET_WM_PING sent now; a negative time when it
// did not within a minute.
double PingAnsweredAfter(Display* x, Window window) {
  static const Atom protocols = XInternAtom(x, "WM_PROTOCOLS", False);
  static const Atom ping = XInternAtom(x, "_NET_WM_PING", False);
  static long stamp = 1;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(ping);
  event.xclient.data.l[1] = ++stamp;
  event.xclient.data.l[2] = static_cast<long>(window);
  auto start = Clock::now();
  XSendEvent(x, window, False, NoEventMask, &event);
  XFlush(x);
  while (Clock::now() - start < std::chrono::seconds(60)) {
    while (XPending(x)) {
      XEvent answer;
      XNextEvent(x, &answer);
      if (answer.type == ClientMessage && answer.xclient.message_type == protocols &&
          static_cast<Atom>(answer.xclient.data.l[0]) == ping && answer.xclient.data.l[1] == stamp)
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return -1;
}

void FileManagerSelectionChange(benchmark::State& state) {
  const auto& c = vantorel::hosts::test::FileManagerCases()[state.range(0)];
  bool withExtension = state.range(1) != 0;
  // 2: the service does not answer (stopped), as while it starts or reads a big folder.
  bool serviceStopped = state.range(1) == 2;
  state.SetLabel(c.kind.name + (serviceStopped  ? " with the extension, the service stopped"
                                : withExtension ? " with the extension"
                                                : " alone"));
  fs::path extensions = fs::path(VANTOREL_BINARY_DIR) / c.buildFolder;
  if (withExtension && !fs::is_directory(extensions)) {
    state.SkipWithError("the extension was not built");
    return;
  }
  Session& session = TheSession();
  setenv("GSETTINGS_BACKEND", "memory", 1);
  fs::path folder = WorkFolder();
  pid_t service = withExtension ? RunningService(session, folder) : 0;
  fs::path home = session.root / ("home " + c.kind.name);
  fs::create_directories(home);
  pid_t fileManager =
      screentest::fm::Launch(c.kind, folder, home, withExtension ? extensions : fs::path());
  Display* x = fileManager < 0 ? nullptr : XOpenDisplay(session.display.c_str());
  if (!x) {
    if (fileManager > 0) kill(fileManager, SIGTERM), waitpid(fileManager, nullptr, 0);
    state.SkipWithError("the file manager did not start, or no connection to the X server");
    return;
  }
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  // The pong goes to the root window.
  XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
  Window window = MainWindow(x);
  ClickInto(x, window);
  Key(x, XK_Home, false);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  double ownStart = CpuMs(fileManager), serviceStart = service ? CpuMs(service) : 0;
  if (serviceStopped) kill(service, SIGSTOP);
  bool down = true;
  for (auto _ : state) {
    // The file manager may ask its extensions a moment after the key (Nautilus updates its
    // menus from an idle callback): pinged over and over for 400 ms, the longest it took to
    // answer is what the change held its main thread for.
    auto start = Clock::now();
    Key(x, down ? XK_Down : XK_Up, false);
    double longest = 0;
    while (Clock::now() - start < std::chrono::milliseconds(400)) {
      double answered = PingAnsweredAfter(x, window);
      if (answered < 0) break;
      longest = std::max(longest, answered);
    }
    if (longest <= 0) {
      state.SkipWithError("the file manager did not answer");
      break;
    }
    state.SetIterationTime(longest);
    down = !down;
    // Apart enough that no question is taken for one asked again.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  }
  if (serviceStopped) kill(service, SIGCONT);
  double n = static_cast<double>(state.iterations());
  state.counters["file manager cpu ms"] = (CpuMs(fileManager) - ownStart) / n;
  if (service) state.counters["service cpu ms"] = (CpuMs(service) - serviceStart) / n;
  XCloseDisplay(x);
  kill(fileManager, SIGTERM);
  waitpid(fileManager, nullptr, 0);
}
BENCHMARK(FileManagerSelectionChange)
    ->ArgsProduct({{0, 2}, {0, 1, 2}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

BENCHMARK(FileManagerMenuShown)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
