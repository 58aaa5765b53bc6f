/*
 * Fills the plug-in's root submenu from the preferences. An optional commands section holds the
 * preferences item; the contents section holds the Recent Items item and the listing of the
 * clicked item. gForceAll shows both sections, and headers appear only when both sections are
 * shown. `next` tracks the index each append creates, so icons, indents and submenus land on the
 * right item.
 */
#include "plugin/menu/root_menu.h"

#include <Aliases.h>
#include <CFString.h>
#include <MacErrors.h>
#include <PascalStrings.h>
#include "plugin/entry/menu_cycle.h"
#include "plugin/menu/file_item.h"
#include "plugin/menu/folder_menu.h"
#include "plugin/menu/localized_items.h"
#include "plugin/menu/menu_pool.h"
#include "plugin/prefs/preferences.h"

namespace {

// "Recent Items" and its NUL.
constexpr unsigned char kRecentFallback[] = {13,  'R', 'e', 'c', 'e', 'n', 't',
                                             ' ', 'I', 't', 'e', 'm', 's', 0};
// Room for 31 bytes of title and its NUL, the size of gRecentTitle.
constexpr CFIndex kRecentBufferSize = 32;

constexpr SInt16 kPrefsIconID = 129;
constexpr SInt16 kRecentIconID = 131;

}  // namespace

void BuildRootMenu(MenuRef menu, const AEDesc* context) {
  if (UInt16 count = CountMenuItems(menu)) DeleteMenuItems(menu, 1, count);

  const UInt8 menuPrefs = gPrefs[kPrefsMenuByte];
  const bool showCommands = gForceAll || (menuPrefs & kPrefShowCommands);
  const bool showContents = gForceAll || (menuPrefs & kPrefShowContents);
  // With one section shown there are no headers: commands on and contents off gives just the
  // preferences item, unindented.
  const bool showHeaders =
      gForceAll || ((menuPrefs & kPrefShowCommands) && (menuPrefs & kPrefShowContents));
  const bool showIcons = menuPrefs & kPrefShowIcons;
  const UInt32 indent = showHeaders ? 1 : 0;
  MenuItemIndex next = 1;

  if (showCommands) {
    if (showHeaders) {
      AppendHeaderItem(menu, CFSTR("message01"));
      // The header takes item 1, so the preferences item becomes item 2.
      next = 2;
    }
    AppendLocalizedItem(menu, CFSTR("message07"), kCommandShowPrefs);
    if (showIcons) SetBundleIconItem(menu, next, kPrefsIconID, kIconTypePrefs);
    SetMenuItemIndent(menu, next, indent);
    ++next;
  }
  if (!showContents) return;

  // A separator is needed only when the commands section came first.
  if (next > 1) {
    AppendSeparatorItem(menu);
    ++next;
  }
  if (showHeaders) {
    AppendHeaderItem(menu, CFSTR("message02"));
    ++next;
  }
  if (!(gPrefs[kPrefsStyleByte] & kPrefHideRecentItems)) {
    LoadTaggedTitle(gPluginBundle, CFSTR("message10"), kRecentBufferSize, kRecentFallback,
                    gRecentTitle);
    AppendMenuItemText(menu, gRecentTitle);
    if (showIcons) SetBundleIconItem(menu, next, kRecentIconID, kIconTypeRecent);
    SetMenuItemIndent(menu, next, indent);
    // The placeholder only marks the submenu; the Recent Items list is filled into it when it is
    // opened.
    SetMenuItemHierarchicalMenu(menu, next, gMenuPool[kPoolPlaceholder]);
    ChangeMenuItemAttributes(menu, next, kMenuItemAttrSubmenuParentChoosable, 0);
    AppendSeparatorItem(menu);
    // Counts both the Recent Items item and the separator after it.
    next += 2;
  }

  const MenuItemIndex start = next;
  long count = 0;
  FSSpec item = {};
  AEKeyword keyword;
  DescType type;
  Size size = 0;
  // With no selection or a null descriptor there is nothing to list.
  if (!context || context->descriptorType == typeNull) {
    AppendMessageItem(menu, next++, CFSTR("message05"), showHeaders);
  } else if (AECountItems(context, &count) == noErr && count >= 2) {
    AppendMessageItem(menu, next++, CFSTR("message03"), showHeaders);
  } else if (AEGetNthPtr(context, 1, typeFSS, &keyword, &type, &item, sizeof item, &size) ==
                 noErr &&
             size == sizeof item) {  // a shorter record would leave the name unset
    Boolean isFolder = false;
    Boolean wasAliased = false;
    if (ResolveAliasFileWithMountFlagsNoUI(&item, true, &isFolder, &wasAliased,
                                           kResolveAliasFileNoUI) == noErr) {
      if (isFolder) {
        BuildFolderMenu(&item, menu, next, showHeaders);
      } else {
        AppendMessageItem(menu, next, CFSTR("message04"), showHeaders);
      }
      // `next` grows by one however many items BuildFolderMenu appended; it is used only for the
      // comparison with `start` below.
      ++next;
    }
  }
  // Any case that appended nothing, such as a descriptor holding no full FSSpec, ends with this
  // message.
  if (next == start) AppendMessageItem(menu, next, CFSTR("message06"), showHeaders);
}
