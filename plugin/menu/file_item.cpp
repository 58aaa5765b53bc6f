/*
 * Turns FSSpecs into menu items and back. AppendFileItem gives an item its display name and, if
 * wanted, its icon. It stores the volume, name and parent ID on the item, styles it from Launch
 * Services flags and the preferences, and may attach the placeholder submenu. ReadFileItem later
 * rebuilds the FSSpec from those three stored values. ResolveToFolder follows aliases to decide
 * whether an item leads to a folder.
 */
#include "plugin/menu/file_item.h"

#include <Aliases.h>
#include <IconServices.h>
#include <LaunchServices.h>
#include <MacErrors.h>
#include "plugin/entry/scoped_cf.h"
#include "plugin/menu/menu_pool.h"
#include "plugin/prefs/preferences.h"

Str32 gRecentTitle;

namespace {

void SetItemIcon(MenuRef menu, MenuItemIndex index, const FSSpec* item) {
  IconRef icon = nullptr;
  if (GetIconRefFromFile(item, &icon, nullptr) != noErr || !icon) return;
  SetMenuItemIconHandle(menu, index, kMenuIconRefType, reinterpret_cast<Handle>(icon));
  ReleaseIconRef(icon);
}

void SetItemRecord(MenuRef menu, MenuItemIndex index, const FSSpec* item) {
  SetMenuItemProperty(menu, index, kItemPropCreator, kItemPropVolume, sizeof item->vRefNum,
                      &item->vRefNum);
  // Only the length byte and the name's own bytes are stored, so ReadFileItem can check the stored
  // size against the length byte.
  SetMenuItemProperty(menu, index, kItemPropCreator, kItemPropName, item->name[0] + 1u, item->name);
  // The parent directory ID travels in the refcon as its 32 bits; ReadFileItem casts it back to
  // SInt32.
  SetMenuItemRefCon(menu, index, static_cast<URefCon>(static_cast<UInt32>(item->parID)));
}

}  // namespace

Boolean AppendFileItem(MenuRef menu, MenuItemIndex index, const FSSpec* item, Boolean offerSubmenu,
                       Boolean viaAlias) {
  FSRef ref;
  if (FSpMakeFSRef(item, &ref) != noErr) return false;

  CFStringRef name = nullptr;
  LSCopyDisplayNameForRef(&ref, &name);
  // Releases the display name when the function returns, whether or not the lookup filled it.
  ScopedCF<CFStringRef> nameHolder(name);
  // Icon, record, style and submenu are all set through `index` afterwards, so it must be the
  // position this append takes.
  AppendMenuItemTextWithCFString(menu, name, 0, kCommandOpenItem, nullptr);

  if (gPrefs[kPrefsMenuByte] & kPrefShowIcons) SetItemIcon(menu, index, item);
  SetItemRecord(menu, index, item);

  LSItemInfoRecord info;
  if (LSCopyItemInfoForRef(&ref, kLSRequestBasicFlagsOnly, &info) == noErr) {
    const UInt8 menuPrefs = gPrefs[kPrefsMenuByte];
    const UInt8 stylePrefs = gPrefs[kPrefsStyleByte];
    // Without the package preference a package gets no submenu and is listed like a plain file.
    if (!(menuPrefs & kPrefPackageSubmenus) && (info.flags & kLSItemInfoIsPackage)) {
      offerSubmenu = false;
    }
    // Each rule replaces the style of the one before; the last that applies wins.
    if ((menuPrefs & kPrefItalicAliases) && (viaAlias || (info.flags & kLSItemInfoIsAliasFile))) {
      SetItemStyle(menu, index, kItemStyleItalic);
    }
    if ((stylePrefs & kPrefStyleSymlinks) && (info.flags & kLSItemInfoIsSymlink)) {
      SetItemStyle(menu, index, kItemStyleBoldItalic);
    }
    if ((stylePrefs & kPrefBoldApplications) && (info.flags & kLSItemInfoIsApplication)) {
      SetItemStyle(menu, index, kItemStyleBold);
    }
  }

  // Parent-choosable lets the item itself still be opened, while the placeholder gives it the
  // submenu mark until it is expanded.
  if (offerSubmenu && (gPrefs[kPrefsMenuByte] & kPrefFolderSubmenus)) {
    ChangeMenuItemAttributes(menu, index, kMenuItemAttrSubmenuParentChoosable, 0);
    SetMenuItemHierarchicalMenu(menu, index, gMenuPool[kPoolPlaceholder]);
  }
  return true;
}

Boolean ReadFileItem(MenuRef menu, MenuItemIndex index, FSSpec* out) {
  SInt16 vRefNum;
  UInt32 size = 0;
  if (GetMenuItemProperty(menu, index, kItemPropCreator, kItemPropVolume, sizeof vRefNum, &size,
                          &vRefNum) != noErr ||
      size != sizeof vRefNum) {
    return false;
  }
  Str255 name = {0};
  if (GetMenuItemProperty(menu, index, kItemPropCreator, kItemPropName, sizeof name, &size, name) !=
          noErr ||
      size == 0 || name[0] + 1u > size) {
    return false;
  }
  URefCon parent = 0;
  GetMenuItemRefCon(menu, index, &parent);
  // Only noErr counts, so a file that no longer exists gives false even though FSMakeFSSpec may
  // fill `out`.
  return FSMakeFSSpec(vRefNum, static_cast<SInt32>(parent), name, out) == noErr;
}

Boolean ResolveToFolder(FSSpec* item) {
  Boolean isFolder = false;
  Boolean wasAliased = false;
  // Alias chains are followed; a plain file, or a failed resolution, gives false.
  return ResolveAliasFileWithMountFlagsNoUI(item, true, &isFolder, &wasAliased,
                                            kResolveAliasFileNoUI) == noErr &&
         isFolder;
}
