// Window Manager: showing, ordering, titles, attributes, targets, toolbars and disposal.
#include <algorithm>

#include <IconServices.h>

#include "toolbox/cf/string.h"
#include "toolbox/core/guard.h"
#include "toolbox/host/ScreenDriver.h"
#include "toolbox/windows/toolbar_store.h"
#include "toolbox/windows/window_store.h"

using tb::windows::Changed;
using tb::windows::LiveWindow;
using tb::windows::WindowOrder;

namespace {

// std::rotate moves the window to the front and keeps the others in order: A, B, C with C selected
// gives C, A, B; a window not in the list leaves the order unchanged.
void MoveToFront(WindowRef window) {
  auto& order = WindowOrder();
  auto at = std::find(order.begin(), order.end(), window);
  if (at != order.end()) std::rotate(order.begin(), at, at + 1);
}

// Releases what the control holds and clears each field, so a second call releases nothing twice.
void FreeControl(OpaqueControlRef& control) {
  if (control.icon) ReleaseIconRef(control.icon);
  control.icon = nullptr;
  if (control.menu) ReleaseMenu(control.menu);
  control.menu = nullptr;
  tb::events::DisposeTarget(control.target);
  control.target = nullptr;
}

}  // namespace

void ShowWindow(WindowRef window) {
  // Does nothing when the window is already visible, so Changed is reported only for a real
  // change.
  if (!LiveWindow(window) || window->visible) return;
  window->visible = true;
  Changed(window);
}

void HideWindow(WindowRef window) {
  if (!LiveWindow(window) || !window->visible) return;
  window->visible = false;
  Changed(window);
}

Boolean IsWindowVisible(WindowRef window) {
  return LiveWindow(window) && window->visible;
}

// Reorders without showing: a hidden window moved to the front stays hidden, and FrontWindow
// passes over it.
void SelectWindow(WindowRef window) {
  if (!LiveWindow(window)) return;
  MoveToFront(window);
  Changed(window);
}

Boolean IsValidWindowPtr(WindowRef window) {
  return LiveWindow(window) != nullptr;
}

void DisposeWindow(WindowRef window) {
  // closing makes a nested call from a close handler return at once instead of disposing the
  // window twice.
  if (!LiveWindow(window) || window->closing) return;
  window->closing = true;
  // The handlers still see the whole window while they hear it is closed.
  tb::events::SendNewEvent(
      kEventClassWindow, kEventWindowClosed, window->target, [&](EventRef event) {
        SetEventParameter(event, kEventParamDirectObject, typeWindowRef, sizeof window, &window);
      });
  // Teardown follows the handlers: the window leaves the order, its controls and toolbar are
  // released and its target is disposed before its memory is freed.
  tb::drivers::ReportWindowClosed(window);
  auto& order = WindowOrder();
  order.erase(std::remove(order.begin(), order.end(), window), order.end());
  for (auto& control : window->controls) FreeControl(*control);
  if (window->toolbar) CFRelease(window->toolbar);
  tb::events::DisposeTarget(window->target);
  delete window;
}

WindowRef FrontWindow(void) {
  // Returns the first visible window in order, or null when none is visible.
  for (WindowRef window : WindowOrder()) {
    if (window->visible) return window;
  }
  return nullptr;
}

WindowRef FrontNonFloatingWindow(void) {
  // Floating windows are not told apart here.
  return FrontWindow();
}

WindowRef GetNextWindow(WindowRef window) {
  auto& order = WindowOrder();
  auto at = std::find(order.begin(), order.end(), window);
  if (at == order.end()) return nullptr;
  // The window passed need not be visible itself; only the windows after it are tested.
  for (++at; at != order.end(); ++at) {
    if ((*at)->visible) return *at;
  }
  return nullptr;
}

OSStatus SetWindowTitleWithCFString(WindowRef window, CFStringRef title) {
  if (!LiveWindow(window)) return errInvalidWindowRef;
  return tb::Guarded([&]() -> OSStatus {
    window->title = std::u16string(tb::CFStringView(title));
    Changed(window);
    return noErr;
  });
}

OSStatus CopyWindowTitleAsCFString(WindowRef window, CFStringRef* outTitle) {
  if (!LiveWindow(window)) return errInvalidWindowRef;
  if (!outTitle) return paramErr;
  *outTitle = tb::CFStringFromUtf16(window->title);
  return *outTitle ? noErr : memFullErr;
}

OSStatus GetWindowAttributes(WindowRef window, WindowAttributes* outAttributes) {
  if (!LiveWindow(window)) return errInvalidWindowRef;
  if (!outAttributes) return paramErr;
  *outAttributes = window->attributes;
  return noErr;
}

OSStatus ChangeWindowAttributes(WindowRef window, WindowAttributes setTheseAttributes,
                                WindowAttributes clearTheseAttributes) {
  if (!LiveWindow(window)) return errInvalidWindowRef;
  // Overlapping masks are refused: setting 0x1 while clearing 0x1 is paramErr; setting 0x1 and
  // clearing 0x2 on 0x2 gives 0x1.
  if (setTheseAttributes & clearTheseAttributes) return paramErr;
  window->attributes = (window->attributes | setTheseAttributes) & ~clearTheseAttributes;
  Changed(window);
  return noErr;
}

// The region code is ignored; the stored content bounds come back for every region.
OSStatus GetWindowBounds(WindowRef window, WindowRegionCode, Rect* globalBounds) {
  if (!LiveWindow(window)) return errInvalidWindowRef;
  if (!globalBounds) return paramErr;
  *globalBounds = window->bounds;
  return noErr;
}

EventTargetRef GetWindowEventTarget(WindowRef window) {
  return LiveWindow(window) ? window->target : nullptr;
}

OSStatus SetWindowToolbar(WindowRef window, HIToolbarRef toolbar) {
  if (!LiveWindow(window)) return errInvalidWindowRef;
  if (toolbar && !tb::windows::IsToolbar(toolbar)) return paramErr;
  // Retained before the old one is released, so setting the same toolbar again keeps it alive;
  // setting a toolbar shows it, and null hides it.
  if (toolbar) CFRetain(toolbar);
  if (window->toolbar) CFRelease(window->toolbar);
  window->toolbar = toolbar;
  window->toolbarVisible = toolbar != nullptr;
  Changed(window);
  return noErr;
}

OSStatus GetWindowToolbar(WindowRef window, HIToolbarRef* outToolbar) {
  if (!LiveWindow(window)) return errInvalidWindowRef;
  if (!outToolbar) return paramErr;
  *outToolbar = window->toolbar;
  return noErr;
}

// The animate flag is ignored, and a window without a toolbar gives paramErr.
OSStatus ShowHideWindowToolbar(WindowRef window, Boolean show, Boolean) {
  if (!LiveWindow(window)) return errInvalidWindowRef;
  if (!window->toolbar) return paramErr;
  window->toolbarVisible = show;
  Changed(window);
  return noErr;
}

Boolean IsWindowToolbarVisible(WindowRef window) {
  return LiveWindow(window) && window->toolbar && window->toolbarVisible;
}
