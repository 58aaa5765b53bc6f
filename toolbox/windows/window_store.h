// The live windows and controls, and the helpers every Window and Control Manager call uses.
#pragma once

#include <Controls.h>
#include <HIToolbar.h>
#include <MacMemory.h>
#include <MacWindows.h>
#include <QuickdrawText.h>

#include <memory>
#include <string>
#include <vector>

#include "toolbox/events/target.h"

namespace tb::windows {

// A handle the control owns and disposes of.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  ~OwnedHandle() { reset(); }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  Handle get() const { return handle_; }
  void reset(Handle handle = nullptr) {
    if (handle_) DisposeHandle(handle_);
    handle_ = handle;
  }

 private:
  Handle handle_ = nullptr;
};

}  // namespace tb::windows

struct OpaqueControlRef {
  WindowRef window = nullptr;
  ControlKind kind = 0;
  ControlID id = {0, 0};
  Rect bounds = {0, 0, 0, 0};
  std::u16string title;
  std::u16string text;
  SInt32 value = 0;
  SInt32 minimum = 0;
  SInt32 maximum = 0;
  bool active = true;
  bool enabled = true;
  bool visible = true;
  UInt32 command = 0;
  UInt32 group = 0;
  Style style = 0;         // the font style the interface file gives
  IconRef icon = nullptr;  // acquired
  std::vector<uint8_t> picture;
  tb::windows::OwnedHandle pictureHandle;  // `picture` as a handle, made when a caller asks
  MenuRef menu = nullptr;                  // retained
  ControlKeyFilterUPP keyFilter = nullptr;
  tb::events::Target* target = nullptr;
};

struct OpaqueWindowPtr {
  std::string name;
  std::u16string title;
  Rect bounds = {0, 0, 0, 0};
  WindowAttributes attributes = 0;
  bool visible = false;
  std::vector<std::unique_ptr<OpaqueControlRef>> controls;
  ControlRef focus = nullptr;
  HIToolbarRef toolbar = nullptr;  // retained
  bool toolbarVisible = false;
  tb::events::Target* target = nullptr;
  bool closing = false;  // DisposeWindow has begun
};

namespace tb::windows {

// The window record of a live WindowRef, or nullptr.
OpaqueWindowPtr* LiveWindow(WindowRef window);
// The control record of a live control (in a live window), or nullptr.
OpaqueControlRef* LiveControl(ControlRef control);

// A new hidden window at the front of the order (as the platform places new windows), with its
// target and standard handler.
WindowRef NewWindow(std::string name, std::u16string title, Rect bounds,
                    WindowAttributes attributes);
// A new control appended to the window (owned by it), with its target.
ControlRef NewControl(WindowRef window, ControlKind kind, Rect bounds);
// Live windows, front to back.
std::vector<WindowRef>& WindowOrder();

// Tells the screen driver (if any) that the window changed or went away.
void Changed(WindowRef window);

}  // namespace tb::windows
