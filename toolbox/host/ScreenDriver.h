// For screen drivers: what the toolbox tells the driver that shows it to the user.
//
// One interface, many drivers (a script driver for tests and automation, a graphical one for a
// person), the way a windowing library talks to its display drivers through one table. The
// toolbox owns every menu, window and control; a driver draws views of them (MenuView.h) and
// feeds the user's pointing, choosing, clicks and keys back through DriverInput.h. A driver
// keeps no state of its own beyond what it has on screen.
#pragma once

#include <CarbonEventLoop.h>
#include <MacWindows.h>
#include <Menus.h>

namespace tb::drivers {

class ScreenDriver {
 public:
  virtual ~ScreenDriver() = default;
  // "script", "gtk", ...
  virtual const char* Name() const = 0;
  // A menu opened for the user (a contextual or pop-up menu): the driver shows it and tracks
  // the user's pointing and choosing through DriverInput.h until MenuClosed.
  virtual void MenuOpened(MenuRef menu) = 0;
  virtual void MenuClosed(MenuRef menu) = 0;
  // A window was shown, hidden, brought to the front, or its controls or toolbar changed: the
  // driver redraws it from its view (WindowView.h).
  virtual void WindowChanged(WindowRef window) {}
  // The window is about to go away; its view can still be read during the call.
  virtual void WindowClosed(WindowRef window) {}
  // The application set a menu bar (WindowView.h's MenuBarMenus): the driver redraws it. Its
  // items' states are read afresh whenever the user opens one of its menus.
  virtual void MenuBarChanged() {}
  // The event loop is idle: wait for the user's input for at most `maxSeconds` (negative: no
  // limit) and return as soon as some was fed back.
  virtual void WaitForInput(EventTimeout maxSeconds) = 0;
};

// Makes `driver` the one the toolbox reports to and waits on (nullptr: none; the loop then
// sleeps when idle). The caller keeps ownership and removes it before destroying it.
void SetScreenDriver(ScreenDriver* driver);
ScreenDriver* CurrentScreenDriver();

// Reported by the program that shows a menu (the Contextual Menu Manager, a pop-up button):
// forwarded to the current driver, if any.
void ReportMenuOpened(MenuRef menu);
void ReportMenuClosed(MenuRef menu);
// Reported by the Window Manager.
void ReportWindowChanged(WindowRef window);
void ReportWindowClosed(WindowRef window);
// Reported by the menu bar's owner when it is set.
void ReportMenuBarChanged();

}  // namespace tb::drivers
