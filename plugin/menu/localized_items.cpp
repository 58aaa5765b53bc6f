/*
 * Builds the plug-in's menu items from strings in the bundle's Localizable table.
 * AppendLocalizedItem is the base that header and message items build on, and those then style the
 * item just appended. Separators and bundle pictures work on items that are already in the menu.
 */
#include "plugin/menu/localized_items.h"

#include <CFString.h>
#include <MacErrors.h>
#include <PascalStrings.h>
#include "plugin/entry/menu_cycle.h"
#include "plugin/entry/scoped_cf.h"
#include "plugin/menu/file_item.h"
#include "plugin/prefs/bundle_icons.h"
#include "plugin/prefs/preferences.h"

CFStringRef CopyLocalizedText(CFStringRef key) {
  // Passing the key as the default value makes a missing entry show the key's own text.
  return CFBundleCopyLocalizedString(gPluginBundle, key, key, CFSTR("Localizable"));
}

MenuItemIndex AppendLocalizedItem(MenuRef menu, CFStringRef key, MenuCommand command) {
  ScopedCF<CFStringRef> text(CopyLocalizedText(key));
  MenuItemIndex index = 0;
  // A 0 index tells callers such as AppendHeaderItem to skip styling.
  if (AppendMenuItemTextWithCFString(menu, text.get(), 0, command, &index) != noErr) return 0;
  return index;
}

void AppendHeaderItem(MenuRef menu, CFStringRef key) {
  if (MenuItemIndex index = AppendLocalizedItem(menu, key, 0)) {
    DisableMenuItem(menu, index);
    SetItemStyle(menu, index, kItemStyleBold);
  }
}

void AppendMessageItem(MenuRef menu, MenuItemIndex index, CFStringRef key, Boolean showHeaders) {
  // `index` must be the position this append takes, since the item is then styled through it.
  AppendLocalizedItem(menu, key, 0);
  if (!showHeaders) {
    DisableMenuItem(menu, index);
    return;
  }
  if (gPrefs[kPrefsMenuByte] & kPrefShowIcons) {
    IconRef caution = nullptr;
    if (GetIconRef(kOnSystemDisk, kSystemIconsCreator, kAlertCautionIcon, &caution) == noErr) {
      SetMenuItemIconHandle(menu, index, kMenuIconRefType, reinterpret_cast<Handle>(caution));
      ReleaseIconRef(caution);
    }
  }
  // With headers shown, the message sits indented under its section header like the listed
  // entries.
  SetMenuItemIndent(menu, index, 1);
}

void AppendSeparatorItem(MenuRef menu) {
  AppendMenu(menu, tb::PStr("-"));
}

void SetBundleIconItem(MenuRef menu, MenuItemIndex index, SInt16 resourceID, OSType iconType) {
  IconRef icon = nullptr;
  RegisterBundleIcon(resourceID, iconType, &icon);
  // RegisterBundleIcon leaves `icon` NULL when the bundle has no such picture.
  if (!icon) return;
  SetMenuItemIconHandle(menu, index, kMenuIconRefType, reinterpret_cast<Handle>(icon));
  ReleaseIconRef(icon);
}
