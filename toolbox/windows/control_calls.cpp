// Control Manager: finding controls, their values, states, commands, bounds, focus and pop-up
// menus, and the icon and picture controls made in code.
#include <Controls.h>

#include <algorithm>

#include "toolbox/cf/string.h"
#include "toolbox/core/guard.h"
#include "toolbox/host/WindowView.h"
#include "toolbox/windows/window_store.h"

using tb::windows::Changed;
using tb::windows::LiveControl;
using tb::windows::LiveWindow;

namespace {

// With an inverted range (maximum below minimum, as happens while a caller sets the new minimum
// before the new maximum) the value passes through unchanged, because std::clamp requires the low
// bound not to exceed the high one. Otherwise it is pinned: with minimum 0 and maximum 100, a
// value of 150 becomes 100.
SInt32 Clamped(const OpaqueControlRef& control, SInt32 value) {
  if (control.maximum < control.minimum) return value;
  return std::clamp(value, control.minimum, control.maximum);
}

// The 16-bit and 32-bit setters both come here. The value is pinned to the range, and the window
// is marked changed only when the stored value really differs, so setting the current value again
// causes no redraw.
void SetValue(ControlRef control, SInt32 value) {
  if (!LiveControl(control)) return;
  value = Clamped(*control, value);
  if (control->value == value) return;
  control->value = value;
  Changed(control->window);
}

// Shared by the state setters. A dead control gives errInvalidWindowRef and is not touched.
// Otherwise the change is applied and the window is marked changed every time, even when nothing
// differs. Void callers drop the status.
template <typename Change>
OSStatus ChangeState(ControlRef control, Change change) {
  if (!LiveControl(control)) return errInvalidWindowRef;
  change(*control);
  Changed(control->window);
  return noErr;
}

// Content is optional. errDataNotSupported from SetControlData, which here can only come from an
// unrecognised content type, still yields the control without content. Any other error is returned
// instead of the control.
OSStatus CreateContentControl(WindowRef window, const Rect* bounds, ControlKind kind,
                              const ControlButtonContentInfo* content, ControlRef* outControl) {
  if (!LiveWindow(window)) return errInvalidWindowRef;
  if (!bounds || !outControl) return paramErr;
  return tb::Guarded([&]() -> OSStatus {
    ControlRef control = tb::windows::NewControl(window, kind, *bounds);
    if (content) {
      OSErr err = SetControlData(control, 0, kControlIconContentTag, sizeof *content, content);
      if (err != noErr && err != errDataNotSupported) return err;
    }
    *outControl = control;
    Changed(window);
    return noErr;
  });
}

}  // namespace

// Scans the window's controls in order, so with duplicate IDs the first one wins. On a miss the
// output is set to null and errUnknownControl is returned.
OSStatus GetControlByID(WindowRef window, const ControlID* id, ControlRef* outControl) {
  if (!LiveWindow(window)) return errInvalidWindowRef;
  if (!id || !outControl) return paramErr;
  for (const auto& control : window->controls) {
    if (control->id.signature == id->signature && control->id.id == id->id) {
      *outControl = control.get();
      return noErr;
    }
  }
  *outControl = nullptr;
  return errUnknownControl;
}

OSStatus GetControlID(ControlRef control, ControlID* outID) {
  if (!LiveControl(control)) return errInvalidWindowRef;
  if (!outID) return paramErr;
  *outID = control->id;
  return noErr;
}

WindowRef GetControlOwner(ControlRef control) {
  return LiveControl(control) ? control->window : nullptr;
}

OSStatus GetControlKind(ControlRef control, ControlKind* outKind) {
  if (!LiveControl(control)) return errInvalidWindowRef;
  if (!outKind) return paramErr;
  *outKind = control->kind;
  return noErr;
}

SInt16 GetControlValue(ControlRef control) {
  if (!LiveControl(control)) return 0;
  // The 32-bit value is saturated into 16 bits: 40000 reads as 32767 and -40000 as -32768.
  return static_cast<SInt16>(std::clamp<SInt32>(control->value, -32768, 32767));
}

void SetControlValue(ControlRef control, SInt16 value) {
  SetValue(control, value);
}

SInt32 GetControl32BitValue(ControlRef control) {
  return LiveControl(control) ? control->value : 0;
}

void SetControl32BitValue(ControlRef control, SInt32 value) {
  SetValue(control, value);
}

SInt32 GetControl32BitMinimum(ControlRef control) {
  return LiveControl(control) ? control->minimum : 0;
}

void SetControl32BitMinimum(ControlRef control, SInt32 minimum) {
  // Changing a bound re-pins the current value. With value 5, maximum 100 and a new minimum of 10,
  // the value becomes 10. A minimum set above the maximum leaves the value as it is.
  ChangeState(control, [&](OpaqueControlRef& c) {
    c.minimum = minimum;
    c.value = Clamped(c, c.value);
  });
}

SInt32 GetControl32BitMaximum(ControlRef control) {
  return LiveControl(control) ? control->maximum : 0;
}

void SetControl32BitMaximum(ControlRef control, SInt32 maximum) {
  ChangeState(control, [&](OpaqueControlRef& c) {
    c.maximum = maximum;
    c.value = Clamped(c, c.value);
  });
}

void SetControlTitleWithCFString(ControlRef control, CFStringRef title) {
  tb::GuardedVoid([&] {
    // The title is stored as UTF-16 converted from the CFString, so the caller keeps ownership of
    // its string.
    ChangeState(control, [&](OpaqueControlRef& c) { c.title = tb::CFStringView(title); });
  });
}

OSStatus CopyControlTitleAsCFString(ControlRef control, CFStringRef* outTitle) {
  if (!LiveControl(control)) return errInvalidWindowRef;
  if (!outTitle) return paramErr;
  *outTitle = tb::CFStringFromUtf16(control->title);
  return *outTitle ? noErr : memFullErr;
}

OSErr ActivateControl(ControlRef control) {
  return static_cast<OSErr>(ChangeState(control, [](OpaqueControlRef& c) { c.active = true; }));
}

OSErr DeactivateControl(ControlRef control) {
  return static_cast<OSErr>(ChangeState(control, [](OpaqueControlRef& c) {
    c.active = false;
    // A control that is inactive or hidden cannot hold the focus, matching what SetKeyboardFocus
    // accepts.
    if (c.window->focus == &c) c.window->focus = nullptr;
  }));
}

Boolean IsControlActive(ControlRef control) {
  return LiveControl(control) && control->active;
}

OSStatus EnableControl(ControlRef control) {
  return ChangeState(control, [](OpaqueControlRef& c) { c.enabled = true; });
}

OSStatus DisableControl(ControlRef control) {
  return ChangeState(control, [](OpaqueControlRef& c) { c.enabled = false; });
}

Boolean IsControlEnabled(ControlRef control) {
  return LiveControl(control) && control->enabled;
}

void ShowControl(ControlRef control) {
  ChangeState(control, [](OpaqueControlRef& c) { c.visible = true; });
}

void HideControl(ControlRef control) {
  ChangeState(control, [](OpaqueControlRef& c) {
    c.visible = false;
    if (c.window->focus == &c) c.window->focus = nullptr;
  });
}

Boolean IsControlVisible(ControlRef control) {
  return LiveControl(control) && control->visible;
}

OSStatus SetControlCommandID(ControlRef control, UInt32 commandID) {
  return ChangeState(control, [&](OpaqueControlRef& c) { c.command = commandID; });
}

OSStatus GetControlCommandID(ControlRef control, UInt32* outCommandID) {
  if (!LiveControl(control)) return errInvalidWindowRef;
  if (!outCommandID) return paramErr;
  *outCommandID = control->command;
  return noErr;
}

Rect* GetControlBounds(ControlRef control, Rect* bounds) {
  // Only a null output gives null. A dead control yields the empty rectangle.
  if (!bounds) return nullptr;
  *bounds = LiveControl(control) ? control->bounds : Rect{0, 0, 0, 0};
  return bounds;
}

void SetControlBounds(ControlRef control, const Rect* bounds) {
  if (!bounds) return;
  ChangeState(control, [&](OpaqueControlRef& c) { c.bounds = *bounds; });
}

void Draw1Control(ControlRef control) {
  // Nothing is drawn here; the owning window is only marked changed.
  if (LiveControl(control)) Changed(control->window);
}

void DisposeControl(ControlRef control) {
  if (!LiveControl(control)) return;
  // The window is captured first because erasing the control from the window's list destroys the
  // object `control` points to.
  WindowRef window = control->window;
  // Order matters: the focus is cleared, then the control's icon, menu and event target are
  // released, and only then is it removed. This way the window never keeps a pointer to a freed
  // control.
  if (window->focus == control) window->focus = nullptr;
  if (control->icon) ReleaseIconRef(control->icon);
  if (control->menu) ReleaseMenu(control->menu);
  tb::events::DisposeTarget(control->target);
  auto& controls = window->controls;
  controls.erase(std::remove_if(controls.begin(), controls.end(),
                                [&](const auto& c) { return c.get() == control; }),
                 controls.end());
  Changed(window);
}

EventTargetRef GetControlEventTarget(ControlRef control) {
  return LiveControl(control) ? control->target : nullptr;
}

OSStatus SetKeyboardFocus(WindowRef window, ControlRef control, ControlPartCode part) {
  if (!LiveWindow(window)) return errInvalidWindowRef;
  // A null control or kControlNoPart clears the focus rather than failing.
  if (!control || part == kControlNoPart) return ClearKeyboardFocus(window);
  if (!LiveControl(control) || control->window != window) return errInvalidWindowRef;
  // Only an edit-text control that is active, visible and in this same window can take the focus.
  // Other kinds get errDataNotSupported.
  if (control->kind != kControlKindEditText || !control->active || !control->visible) {
    return errDataNotSupported;
  }
  window->focus = control;
  Changed(window);
  return noErr;
}

OSStatus GetKeyboardFocus(WindowRef window, ControlRef* outControl) {
  if (!LiveWindow(window)) return errInvalidWindowRef;
  if (!outControl) return paramErr;
  *outControl = window->focus;
  return noErr;
}

OSStatus ClearKeyboardFocus(WindowRef window) {
  if (!LiveWindow(window)) return errInvalidWindowRef;
  window->focus = nullptr;
  Changed(window);
  return noErr;
}

void SetControlPopupMenuHandle(ControlRef control, MenuRef menu) {
  // Goes through the pop-up menu tag so the new menu is retained and the old one released. The
  // status is dropped, so a control of another kind silently keeps its menu.
  SetControlData(control, 0, kControlPopupButtonMenuRefTag, sizeof menu, &menu);
}

MenuRef GetControlPopupMenuHandle(ControlRef control) {
  return LiveControl(control) ? control->menu : nullptr;
}

// The unnamed Boolean is ignored; icon and picture controls differ only in kind.
OSStatus CreateIconControl(WindowRef window, const Rect* bounds,
                           const ControlButtonContentInfo* icon, Boolean, ControlRef* outControl) {
  return CreateContentControl(window, bounds, kControlKindIcon, icon, outControl);
}

OSStatus CreatePictureControl(WindowRef window, const Rect* bounds,
                              const ControlButtonContentInfo* content, Boolean,
                              ControlRef* outControl) {
  return CreateContentControl(window, bounds, kControlKindPicture, content, outControl);
}

ControlKeyFilterUPP NewControlKeyFilterUPP(ControlKeyFilterProcPtr proc) {
  // A key-filter UPP is the procedure pointer itself, so disposing one does nothing.
  return proc;
}

void DisposeControlKeyFilterUPP(ControlKeyFilterUPP) {}

namespace {
// Process-wide and starting as the arrow. SetThemeCursor only records it, and CurrentThemeCursor
// reads it back for the host.
ThemeCursor gCursor = kThemeArrowCursor;
}  // namespace

OSStatus SetThemeCursor(ThemeCursor cursor) {
  gCursor = cursor;
  return noErr;
}

ThemeCursor tb::windows::CurrentThemeCursor() {
  return gCursor;
}
