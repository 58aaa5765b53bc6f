/*
 * Fallback for window-class events: a close request disposes of the event's window, a
 * toolbar-button request flips its toolbar, and anything else is declined.
 */
#include "toolbox/windows/window_standard.h"

#include <MacWindows.h>

namespace tb::windows {

OSStatus StandardWindowHandler(EventHandlerCallRef, EventRef event, void*) {
  if (GetEventClass(event) != kEventClassWindow) return eventNotHandledErr;
  WindowRef window = nullptr;
  if (GetEventParameter(event, kEventParamDirectObject, typeWindowRef, nullptr, sizeof window,
                        nullptr, &window) != noErr) {
    return eventNotHandledErr;
  }
  switch (GetEventKind(event)) {
    case kEventWindowClose:
      DisposeWindow(window);
      return noErr;
    case kEventWindowToolbarSwitchMode:
      // Toggles from the current visibility; the false asks for no animation.
      ShowHideWindowToolbar(window, !IsWindowToolbarVisible(window), false);
      return noErr;
    default:
      return eventNotHandledErr;
  }
}

}  // namespace tb::windows
