// Interface files: the toolbox's own XML description of windows and menu bars, read into a
// model that the Window Manager and Menu Manager build from. The format is documented in
// docs/nib-format.md; the reader treats its input as hostile (sizes, counts and nesting are
// bounded, anything malformed is refused as a whole).
#pragma once

#include <Controls.h>
#include <MacWindows.h>
#include <QuickdrawText.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tb::nib {

struct ControlModel {
  ControlKind kind = 0;
  ControlID id = {0, 0};
  Rect bounds = {0, 0, 0, 0};
  std::u16string title;
  std::u16string text;
  SInt32 value = 0;
  SInt32 minimum = 0;
  SInt32 maximum = 0;
  UInt32 command = 0;
  UInt32 group = 0;
  Style style = 0;
  bool active = true;
  bool enabled = true;
  bool visible = true;
  OSType iconCreator = 0;  // artwork by icon type (registered icons) ...
  OSType iconType = 0;
  SInt16 pictureID = 0;  // ... or by 'PICT' resource ID (0: none)
};

struct WindowModel {
  std::string name;
  std::u16string title;
  Rect bounds = {0, 0, 0, 0};  // global coordinates of the content
  WindowAttributes attributes = 0;
  std::vector<ControlModel> controls;
};

struct MenuItemModel {
  std::u16string title;
  bool separator = false;
  bool enabled = true;
  UInt32 command = 0;
  char16_t key = 0;                    // the Command-key equivalent, 0 for none
  std::vector<MenuItemModel> submenu;  // the items of its submenu, if any
  std::u16string submenuTitle;
  bool hasSubmenu = false;
};

struct MenuModel {
  std::u16string title;
  MenuID id = 0;
  std::vector<MenuItemModel> items;
};

struct MenuBarModel {
  std::string name;
  std::vector<MenuModel> menus;
};

struct Interface {
  std::vector<WindowModel> windows;
  std::vector<MenuBarModel> menuBars;
};

// Limits of what a file may hold.
inline constexpr size_t kMaxFileBytes = 1 << 20;
inline constexpr size_t kMaxObjects = 4096;  // windows, controls, menus and items together
inline constexpr int kMaxMenuDepth = 8;

// The interface the bytes describe, or nothing when they are not a well-formed interface file.
std::optional<Interface> ReadInterface(std::span<const uint8_t> bytes);

// Four-character codes as the file writes them: exactly four characters (Mac Roman), so
// "OK  " keeps its blanks. False for anything else.
bool ParseFourCC(std::string_view text, OSType* out);

}  // namespace tb::nib
