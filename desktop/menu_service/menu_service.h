// The menu service: the contextual menus of the plug-ins on the session bus, for the
// extensions that put them into other file managers' menus (resources/dbus/org.vantorel.Menus.xml).
//
// One process per session, started by D-Bus activation: it owns org.vantorel.Menus, holds the
// plug-ins loaded, opens a menu per request and exports it through DBusMenu, shows the
// plug-in's windows (and its own pop-up menus) with the GTK driver when there is a display, and
// ends once it has been idle for a while: no request, no window, no pop-up.
#pragma once

#include "desktop/cmm/plugin_host.h"
#include "desktop/finder_service/finder.h"

namespace desktop::menu_service {

inline constexpr const char* kBusName = "org.vantorel.Menus";
inline constexpr const char* kObjectPath = "/org/vantorel/Menus";

struct Options {
  double idleSeconds = 60;     // ends after this long without use
  double requestSeconds = 10;  // a request running longer ends the process (a hung plug-in)
  bool screen = false;         // GTK is initialised on a display
};

// Serves until idle (or the name is taken by another service). `callbacks` are the Finder's,
// when this process is the Finder. Returns the exit status.
int RunMenuService(cmm::ContextualMenuHost& host, finder::Callbacks callbacks,
                   const Options& options);

}  // namespace desktop::menu_service
