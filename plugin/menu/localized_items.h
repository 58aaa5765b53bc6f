// Menu items whose text comes from the plug-in bundle's Localizable.strings: plain items,
// section headers, messages, separators, and the bundle's pictures as item icons.
#pragma once

#include <CFBase.h>
#include <Menus.h>

// The localized text of `key` (the key itself when no table has it); the caller releases it.
CFStringRef CopyLocalizedText(CFStringRef key);

// Appends the localized text of `key` with `command`; the new item's index, or 0 when the menu
// took nothing.
MenuItemIndex AppendLocalizedItem(MenuRef menu, CFStringRef key, MenuCommand command);

// Appends the localized text of `key` as a section header: disabled and bold.
void AppendHeaderItem(MenuRef menu, CFStringRef key);

// Appends the localized text of `key` as a message: with headers shown an enabled, indented
// item with the caution icon (when icons are on), else a disabled plain item.
void AppendMessageItem(MenuRef menu, MenuItemIndex index, CFStringRef key, Boolean showHeaders);

void AppendSeparatorItem(MenuRef menu);

// Gives item `index` the bundle's picture `resourceID`, registered under `iconType`; the item
// keeps no icon when the bundle has no such picture.
void SetBundleIconItem(MenuRef menu, MenuItemIndex index, SInt16 resourceID, OSType iconType);
