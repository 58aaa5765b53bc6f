// vantorel-desktop [--install-plugin BUNDLE] [--print] [FOLDER...]
// vantorel-desktop [--install-plugin BUNDLE] --popup FOLDER...
// vantorel-desktop [--install-plugin BUNDLE] --script FILE|- [--strict]
// vantorel-desktop --headless [--on-demand]
// vantorel-desktop --menu-service
// vantorel-desktop --help | --version
//
// Registers as the Finder and loads the contextual-menu plug-ins of the system disk. With a
// display (DISPLAY or WAYLAND_DISPLAY) it opens a browser window on FOLDER (default: the home
// folder) and runs until the last window closes; --popup instead pops the contextual menu for
// the FOLDERs up at the pointer and ends when it closes. Without a display, or with --print, it
// opens the contextual menu for a click on FOLDER, points at each plug-in's item as a user
// would (so the plug-in fills its submenu) and prints the menu. With --script it
// plays a user's actions read from FILE (or standard input) and prints what the user would
// see. Headless, it only carries out the Finder's Apple events until it is asked to quit; started
// --on-demand (as the toolbox starts it for a program that needs a Finder), it also ends after 30
// seconds without a request (VANTOREL_FINDER_IDLE_SECONDS) and when the session ends. As the
// menu service (started by the session bus for file managers' extensions) it serves the
// plug-ins' menus on the session bus and ends after 60 seconds unused
// (VANTOREL_MENU_IDLE_SECONDS).
//
// VANTOREL_LAUNCHER=journal: the Finder records what it would start (applications, documents
// with their default application) without starting anything.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <CFBundle.h>
#include <CFString.h>
#include <DriverInput.h>
#include <HostApplications.h>
#include <HostProcesses.h>
#include <HostStrings.h>
#include <HostVolumes.h>
#include <MacErrors.h>
#include <Menus.h>
#include <Processes.h>
#include <ReadSpan.h>
#include "desktop/cmm/describe_menu.h"
#include "desktop/cmm/plugin_host.h"
#include "desktop/finder_service/finder.h"
#include "desktop/screen/front_end.h"
#include "desktop/script/item_paths.h"
#include "desktop/script/script_session.h"
#include "finder/finder_requests.h"

namespace {

constexpr char kUsage[] =
    "usage: vantorel-desktop [--install-plugin BUNDLE] [--print] [FOLDER...]\n"
    "       vantorel-desktop [--install-plugin BUNDLE] --popup FOLDER...\n"
    "       vantorel-desktop [--install-plugin BUNDLE] --script FILE|- [--strict]\n"
    "       vantorel-desktop --headless [--on-demand]\n"
    "       vantorel-desktop --menu-service\n"
    "       vantorel-desktop --help | --version\n";

// A command line it cannot follow: the usage on standard error, and the status scripts expect
// for a misuse.
int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// What a user does on opening the menu: point at every item a plug-in added that has a
// submenu, so the plug-in can fill it.
void PointAtPluginItems(const desktop::cmm::ContextualMenuHost& host, MenuRef menu) {
  for (MenuItemIndex i = 1; i <= CountMenuItems(menu); ++i) {
    MenuRef submenu = nullptr;
    GetMenuItemHierarchicalMenu(menu, i, &submenu);
    if (submenu && host.OwnerOf(menu, i)) tb::menus::SendTargetItem(menu, i);
  }
}

// Copies a plug-in bundle into the system disk's "Contextual Menu Items", replacing an older copy.
bool InstallPlugin(const std::filesystem::path& bundle) {
  namespace fs = std::filesystem;
  fs::path folder = desktop::cmm::PluginFolders().front();
  fs::path target = folder / bundle.filename();
  std::error_code error;
  fs::create_directories(folder, error);
  fs::remove_all(target, error);
  fs::copy(bundle, target, fs::copy_options::recursive, error);
  if (error) {
    std::fprintf(stderr, "vantorel-desktop: cannot install %s: %s\n",
                 tb::EscapeForLine(bundle.string()).c_str(), error.message().c_str());
    return false;
  }
  return true;
}

// Honours VANTOREL_LAUNCHER; false for a value it does not know.
bool ChooseLauncher(desktop::finder::Callbacks* callbacks) {
  const char* launcher = getenv("VANTOREL_LAUNCHER");
  if (!launcher || !*launcher) return true;
  if (std::string(launcher) != "journal") {
    std::fprintf(stderr, "vantorel-desktop: unknown VANTOREL_LAUNCHER \"%s\"\n", launcher);
    return false;
  }
  callbacks->launcher = [](const desktop::finder::LaunchRequest&) { return true; };
  return true;
}

// Seconds from the environment variable, else the default.
double SecondsFrom(const char* variable, double fallback) {
  const char* chosen = getenv(variable);
  if (chosen && *chosen) return std::strtod(chosen, nullptr);
  return fallback;
}

bool HasDisplay() {
  const char* x11 = getenv("DISPLAY");
  const char* wayland = getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

// Registers as the Finder when none runs (its requests then go to the person's desktop), loads
// the plug-ins and serves their menus on the session bus until idle, through the front-end
// module, which holds the service and the GTK driver for the plug-ins' windows.
int RunMenuService(const desktop::screen::FrontEnd* screen,
                   const desktop::finder::Callbacks& callbacks, bool onScreen) {
  if (!screen) {
    std::fprintf(stderr, "vantorel-desktop: the menu service's module could not be loaded\n");
    return 1;
  }
  ProcessSerialNumber finder;
  if (FindFinderProcess(&finder)) {
    tb::processes::RegisterCurrentProcess('APPL', 'VnMn', "Vantorel Menus", {}, 0);
  } else {
    tb::processes::RegisterCurrentProcess('FNDR', 'MACS', "Finder", {}, 0);
    desktop::finder::InstallHandlers();
  }
  tb::launch::LinkInstalledApplications();  // "Open with" offers what the desktop has installed
  desktop::cmm::ContextualMenuHost host;
  host.LoadPlugins();
  return screen->serveMenus(host, callbacks, SecondsFrom("VANTOREL_MENU_IDLE_SECONDS", 60),
                            SecondsFrom("VANTOREL_MENU_REQUEST_SECONDS", 10), onScreen);
}

int RunScript(desktop::cmm::ContextualMenuHost& host, const std::string& file, bool strict) {
  for (const auto& plugin : host.plugins()) {
    std::string identifier = tb::Utf8FromCFString(CFBundleGetIdentifier(plugin.plugin));
    std::printf("plug-in %s\n", tb::EscapeForLine(identifier).c_str());
  }
  std::fflush(stdout);
  desktop::script::Options options;
  options.strict = strict;
  if (file == "-") return desktop::script::RunScript(std::cin, std::cout, host, options);
  std::ifstream in(file);
  if (!in) {
    std::fprintf(stderr, "vantorel-desktop: cannot read %s\n", tb::EscapeForLine(file).c_str());
    return 2;
  }
  return desktop::script::RunScript(in, std::cout, host, options);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> clicked;
  std::filesystem::path install;
  std::string script;
  bool strict = false;
  bool headless = false;
  bool print = false;
  bool popup = false;
  bool onDemand = false;
  bool menuService = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("vantorel-desktop %s\n", VANTOREL_VERSION);
      return 0;
    } else if (arg == "--headless") {
      headless = true;
    } else if (arg == "--install-plugin" && i + 1 < argc) {
      install = argv[++i];
    } else if (arg == "--script" && i + 1 < argc) {
      script = argv[++i];
    } else if (arg == "--on-demand") {
      onDemand = true;
    } else if (arg == "--print") {
      print = true;
    } else if (arg == "--popup") {
      popup = true;
    } else if (arg == "--menu-service") {
      menuService = true;
    } else if (arg == "--strict") {
      strict = true;
    } else if (arg.starts_with("-")) {
      return Usage();
    } else {
      clicked.emplace_back(arg);
    }
  }
  if (!script.empty() && (!clicked.empty() || popup)) return Usage();
  if (popup && clicked.empty()) return Usage();
  if (menuService && (popup || print || headless || !script.empty() || !clicked.empty()))
    return Usage();
  desktop::finder::Callbacks callbacks;
  if (!ChooseLauncher(&callbacks)) return 2;
  desktop::finder::SetCallbacks(callbacks);
  if (onDemand && !headless) return Usage();
  if (headless) {
    return desktop::finder::RunHeadless(
               -1, onDemand ? SecondsFrom("VANTOREL_FINDER_IDLE_SECONDS", 30) : -1) == noErr
               ? 0
               : 1;
  }
  if (clicked.empty()) clicked.emplace_back(getenv("HOME") ? getenv("HOME") : "/");
  bool wantsScreen = script.empty() && !print && HasDisplay();
  const desktop::screen::FrontEnd* screen =
      wantsScreen || menuService ? desktop::screen::LoadFrontEnd() : nullptr;
  bool onScreen = screen && wantsScreen && screen->open(&argc, &argv);
  if (menuService) return RunMenuService(screen, callbacks, onScreen);
  if (popup && !onScreen) {
    std::fprintf(stderr, "vantorel-desktop: --popup needs a display\n");
    return 1;
  }

  // A pop-up leaves the requests to the Finder that runs, if one does.
  ProcessSerialNumber finder;
  if (popup && FindFinderProcess(&finder)) {
    tb::processes::RegisterCurrentProcess('APPL', 'VnPu', "Vantorel Pop-up", {}, 0);
  } else {
    tb::processes::RegisterCurrentProcess('FNDR', 'MACS', "Finder", {}, 0);
  }
  ProcessSerialNumber self;
  GetCurrentProcess(&self);
  SetFrontProcess(&self);
  desktop::finder::InstallHandlers();

  if (!install.empty() && !InstallPlugin(install)) return 1;

  // A script sees the system disk as its test made it; a person, with their applications.
  if (script.empty()) tb::launch::LinkInstalledApplications();
  desktop::cmm::ContextualMenuHost host;
  host.LoadPlugins();
  if (!script.empty()) return RunScript(host, script, strict);

  std::printf("System disk: %s\n", tb::EscapeForLine(tb::files::SystemDiskPath().string()).c_str());
  for (const auto& plugin : host.plugins()) {
    std::string identifier = tb::Utf8FromCFString(CFBundleGetIdentifier(plugin.plugin));
    std::printf("Loaded plug-in %s (%s)\n", tb::EscapeForLine(identifier).c_str(),
                tb::EscapeForLine(plugin.bundlePath.string()).c_str());
  }
  if (host.plugins().empty()) std::printf("No contextual-menu plug-ins found.\n");

  std::vector<FSSpec> items;
  for (const auto& path : clicked) {
    FSSpec spec;
    if (!desktop::script::SpecForPath(path, &spec)) {
      std::fprintf(stderr, "vantorel-desktop: %s: no such item\n",
                   tb::EscapeForLine(path.string()).c_str());
      return 1;
    }
    items.push_back(spec);
  }

  if (onScreen) return screen->run(host, callbacks, items, clicked, popup);

  std::printf("Contextual menu for %s%s:\n", tb::EscapeForLine(clicked.front().string()).c_str(),
              clicked.size() > 1 ? " and others" : "");
  // The menu printed is one unit of work: what it shows is the disk as read once.
  tb::ReadSpan span;
  MenuRef menu = host.OpenMenu(items);
  PointAtPluginItems(host, menu);
  if (!desktop::cmm::PrintMenu(menu, stdout)) std::fputs("  (empty)\n", stdout);
  host.CloseMenu();
  return 0;
}
