#include <gtk/gtk.h>

#include <DriverInput.h>
#include <MacWindows.h>
#include <ScreenDriver.h>
#include <WindowView.h>
#include "desktop/browser/browser.h"
#include "desktop/browser/finder_view.h"
#include "desktop/cmm/menu_tracking.h"
#include "desktop/menu_service/menu_service.h"
#include "desktop/screen/front_end.h"

namespace {

bool Open(int* argc, char*** argv) {
  return gtk_init_check(argc, argv);
}

// A browser window, or a window of the toolbox's (a plug-in's preferences or information
// window), still on the screen.
bool AnyWindowShown(const desktop::browser::Browser& browser) {
  if (browser.HasWindows()) return true;
  for (WindowRef window : tb::windows::WindowList())
    if (IsWindowVisible(window)) return true;
  return false;
}

// The browser (or, with `popup`, the contextual menu alone) on the GTK driver; the program
// ends with its last window.
int RunOnScreen(desktop::cmm::ContextualMenuHost& host, const desktop::finder::Callbacks& callbacks,
                const std::vector<FSSpec>& items, const std::vector<std::filesystem::path>& paths,
                bool popup) {
  tb::drivers::gtk::Driver driver;
  tb::drivers::SetScreenDriver(&driver);
  {
    desktop::cmm::MenuTracking tracking(host);
    desktop::browser::Browser browser(tracking, driver);
    bool menuDone = false;
    driver.SetMenuDone([&](const tb::drivers::gtk::MenuOutcome& outcome) {
      tracking.Finish(outcome.menu, outcome.item, outcome.commandResult);
      menuDone = true;
    });
    desktop::finder::SetCallbacks(desktop::browser::ShowRequestsIn(browser, callbacks));
    if (popup) {
      tracking.Open(items, 0);
      while (!menuDone && tb::events::RunLoopOnce(0.05)) {
      }
      // The choice may have sent the Finder (this process, when no other runs) requests: serve
      // them, and keep any window they opened until the user closes it.
      for (int turn = 0; turn < 10; ++turn) tb::events::RunLoopOnce(0.05);
    } else {
      for (const auto& path : paths) {
        std::string folder = std::filesystem::absolute(path).lexically_normal().string();
        if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        browser.Open(folder);
      }
    }
    while (AnyWindowShown(browser) && tb::events::RunLoopOnce(kEventDurationForever)) {
    }
    desktop::finder::SetCallbacks({});
  }
  tb::drivers::SetScreenDriver(nullptr);
  return 0;
}

int ServeMenus(desktop::cmm::ContextualMenuHost& host, const desktop::finder::Callbacks& callbacks,
               double idleSeconds, double requestSeconds, bool screen) {
  desktop::menu_service::Options options;
  options.idleSeconds = idleSeconds;
  options.requestSeconds = requestSeconds;
  options.screen = screen;
  return desktop::menu_service::RunMenuService(host, callbacks, options);
}

}  // namespace

extern "C" const desktop::screen::FrontEnd* VantorelDesktopFrontEnd() {
  static const desktop::screen::FrontEnd frontEnd{Open, RunOnScreen, ServeMenus};
  return &frontEnd;
}
