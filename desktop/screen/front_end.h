// The desktop's front end on a screen (the browser, the contextual menu popped up alone, and the
// menu service with the plug-ins' windows, on the GTK driver): a module of its own, loaded only
// when the desktop shows something or serves menus, so that printing a menu, playing a script or
// serving the Finder's requests never loads GTK.
#pragma once

#include <filesystem>
#include <vector>

#include <Files.h>
#include "desktop/cmm/plugin_host.h"
#include "desktop/finder_service/finder.h"

namespace desktop::screen {

struct FrontEnd {
  // Opens the display, taking GTK's own arguments out of argv; false when there is none.
  bool (*open)(int* argc, char*** argv);
  // The browser on `paths`, or with `popup` the contextual menu for `items` alone; the program
  // ends with its last window. Returns the exit status.
  int (*run)(cmm::ContextualMenuHost& host, const finder::Callbacks& callbacks,
             const std::vector<FSSpec>& items, const std::vector<std::filesystem::path>& paths,
             bool popup);
  // The menu service on the session bus until idle (with `screen`, GTK is open on a display for
  // the plug-ins' windows). Returns the exit status.
  int (*serveMenus)(cmm::ContextualMenuHost& host, const finder::Callbacks& callbacks,
                    double idleSeconds, double requestSeconds, bool screen);
};

// The front end from its module beside the program (or in ../lib when installed); null when
// the module cannot be loaded.
const FrontEnd* LoadFrontEnd();

}  // namespace desktop::screen

// What the module exports.
extern "C" const desktop::screen::FrontEnd* VantorelDesktopFrontEnd();
