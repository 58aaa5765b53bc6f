// What the Thunar extension costs a right-click on a folder of 100 and of 1,000 items (the usual
// mix).
//
// ThunarProvider: what the extension's reading of a question costs (open the menu on the
// service, read it to the budget, make Thunar's items; Thunar waits for it at most 200 ms), against
// ServiceRoundTrip, the least any request to the service costs, in the same run.
// ThunarMenuShown: a real Thunar on its own X server, from the key that opens the folder's menu
// (Shift+F10, sent through XTest) to the menu's window on the screen, without the extension (0)
// and with it (1).
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "bench/screen_session.h"
#include "hosts/thunar/thunar_menu.h"
#include "menu_client.h"
#include "tests/support/session_bus.h"

namespace {

namespace fs = std::filesystem;
using namespace bench::screen;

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
    vantorel::hosts::Answer answer;
    answer.question = {{folder.string()}, 0};
    answer.read = client.Open(answer.question.paths, 0, vantorel::hosts::kUpFrontDepth,
                              vantorel::hosts::kUpFrontBudget, &answer.root);
    answer.menuPath = client.menuPath();
    GList* list = answer.read ? vantorel::thunar::ThunarMenu::MakeItems(answer) : nullptr;
    if (!list) state.SkipWithError("no menu");
    items = g_list_length(list);
    g_list_free_full(list, g_object_unref);
  }
  state.counters["top items"] = static_cast<double>(items);
}
BENCHMARK(ThunarProvider)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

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
  ClickInto(x, MainWindow(x));
  pid_t service = withExtension ? session.bus.OwnerPid("org.vantorel.Menus") : 0;
  TimeMenuShown(state, x, thunar, "thunar cpu ms", service);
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
