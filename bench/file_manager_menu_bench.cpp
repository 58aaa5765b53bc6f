// What each file manager's extension adds to a right-click on a folder of 1,000 items (the usual
// mix): a real Nautilus, Nemo, Caja and Dolphin on the run's X server, from the key that opens
// the folder view's menu (the Menu key, through XTest) to the menu's window on the screen, without
// the extension (0) and with it (1), in the same run; with the processor time the file manager
// and the menu service spent.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "bench/screen_session.h"
#include "menu_client.h"
#include "tests/hosts/file_managers/file_manager_kinds.h"

namespace {

namespace fs = std::filesystem;
using namespace bench::screen;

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
  fs::path parent = bench::Disk() / "file managers";
  fs::path folder = parent / "Work";
  if (!fs::exists(folder)) bench::MakeMixedFolder(folder, 1000);
  pid_t service = 0;
  if (withExtension) {
    vantorel::hosts::MenuClient client(session.bus.connection(), 20000);
    vantorel::hosts::MenuItem root;
    client.Open({folder.string()}, 0, 0, 10, &root);  // the service runs
    service = session.bus.OwnerPid("org.vantorel.Menus");
  }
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
BENCHMARK(FileManagerMenuShown)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
