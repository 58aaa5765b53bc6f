/*
 * Keeps one process-wide screen driver and forwards menu and window changes to it. Each Report
 * function does nothing while no driver is set. Setting a driver also makes the event loop's idle
 * wait call the driver's WaitForInput, and clearing the driver removes that wait.
 */
#include "toolbox/host/ScreenDriver.h"

#include "toolbox/host/DriverInput.h"
#include "toolbox/host/WindowView.h"

namespace tb::drivers {
namespace {
ScreenDriver* gDriver = nullptr;
}  // namespace

void SetScreenDriver(ScreenDriver* driver) {
  gDriver = driver;
  if (driver) {
    tb::events::SetIdleWait(
        [driver](EventTimeout maxSeconds) { driver->WaitForInput(maxSeconds); });
    // A driver chosen after windows were made (when the event loop starts) shows them too.
    for (WindowRef window : tb::windows::WindowList()) driver->WindowChanged(window);
  } else {
    // Clearing the driver also clears the wait, so the event loop keeps no lambda that captures
    // the old driver.
    tb::events::SetIdleWait(nullptr);
  }
}

ScreenDriver* CurrentScreenDriver() {
  return gDriver;
}

void ReportMenuOpened(MenuRef menu) {
  if (gDriver) gDriver->MenuOpened(menu);
}

void ReportMenuClosed(MenuRef menu) {
  if (gDriver) gDriver->MenuClosed(menu);
}

void ReportWindowChanged(WindowRef window) {
  if (gDriver) gDriver->WindowChanged(window);
}

void ReportWindowClosed(WindowRef window) {
  if (gDriver) gDriver->WindowClosed(window);
}

void ReportMenuBarChanged() {
  if (gDriver) gDriver->MenuBarChanged();
}

}  // namespace tb::drivers
