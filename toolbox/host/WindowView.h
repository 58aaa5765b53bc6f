// For screen drivers: the toolbox's own view of its windows, their controls and toolbars,
// read-only. A driver draws from here and keeps no state of its own; the user's clicks, keys
// and choices go back through WindowInput.h.
#pragma once

#include <Controls.h>
#include <HIToolbar.h>
#include <MacWindows.h>
#include <QuickdrawText.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tb::windows {

struct ControlView {
  ControlRef ref = nullptr;
  ControlKind kind = 0;
  ControlID id = {0, 0};
  Rect bounds = {0, 0, 0, 0};  // the window's local coordinates
  std::u16string title;        // buttons, check boxes, radio buttons, group boxes
  std::u16string text;         // static and edit text
  SInt32 value = 0;
  SInt32 minimum = 0;
  SInt32 maximum = 0;
  bool active = true;
  bool enabled = true;
  bool visible = true;
  bool focused = false;
  UInt32 command = 0;
  IconRef icon = nullptr;        // icon controls, and buttons with an icon
  std::vector<uint8_t> picture;  // picture controls: the 'PICT' bytes
  MenuRef menu = nullptr;        // pop-up buttons
  UInt32 group = 0;              // radio buttons of one group share it (0: none)
  Style style = 0;               // bold, italic, ... as the interface file gives
};

enum class ToolbarItemKind { item, separator, space, flexibleSpace };

struct ToolbarItemView {
  ToolbarItemKind kind = ToolbarItemKind::item;
  std::u16string identifier;
  std::u16string label;
  IconRef icon = nullptr;
  MenuCommand command = 0;
  OptionBits attributes = 0;
};

struct WindowView {
  WindowRef ref = nullptr;
  std::string name;  // the interface file's name for it
  std::u16string title;
  Rect bounds = {0, 0, 0, 0};  // global coordinates of the content
  WindowAttributes attributes = 0;
  bool visible = false;
  std::vector<ControlView> controls;  // in the interface file's order
  bool hasToolbar = false;
  bool toolbarVisible = false;
  std::vector<ToolbarItemView> toolbar;  // asks the toolbar's delegate the first time
};

// Every live window, front to back (hidden ones last).
std::vector<WindowRef> WindowList();
// False for a window that is not live.
bool DescribeWindow(WindowRef window, WindowView* out);
// The application's menu bar, left to right (empty when it set none).
std::vector<MenuRef> MenuBarMenus();
// The pointer's shape, as the windows last set it (SetThemeCursor).
ThemeCursor CurrentThemeCursor();

}  // namespace tb::windows
