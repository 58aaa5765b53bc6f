/*
 * Lists one folder level into a menu. It reads the folder's info and walks its entries by index,
 * skipping invisible and dot-named entries unless invisibles are wanted. It can resolve aliases so
 * that an alias to a folder gets a submenu, and it appends each entry through AppendFileItem. When
 * nothing was listed, one message item says whether the folder is empty or unreadable.
 */
#include "plugin/menu/folder_menu.h"

#include <Aliases.h>
#include <CFString.h>
#include <MacErrors.h>
#include "plugin/menu/catalog_records.h"
#include "plugin/menu/file_item.h"
#include "plugin/menu/localized_items.h"
#include "plugin/prefs/preferences.h"

void BuildFolderMenu(const FSSpec* folder, MenuRef menu, MenuItemIndex firstIndex, Boolean indent) {
  if (firstIndex == 1) {
    if (UInt16 count = CountMenuItems(menu)) DeleteMenuItems(menu, 1, count);
  }
  // Indenting applies only when the listing follows other items of the menu.
  const bool indented = firstIndex > 1 && indent;

  SInt32 folderID = 0;
  UInt32 entries = 0;
  const Boolean found = ReadFolderInfo(folder, &folderID, &entries);
  // A folder that cannot be read lists nothing and falls through to the message below.
  if (!found) entries = 0;

  MenuItemIndex next = firstIndex;
  for (UInt32 i = 1; i <= entries; ++i) {
    Str255 name;
    CInfoPBRec entry;
    // An entry that cannot be read is skipped; `next` advances only for appended items, so indices
    // stay contiguous.
    if (!ReadFolderEntry(folder->vRefNum, folderID, i, name, &entry)) continue;
    Boolean isFolder = (entry.hFileInfo.ioFlAttrib & kioFlAttribDirMask) != 0;

    // Filtered before anything else is read: hidden entries cost no lookups. fdFlags and
    // frFlags share their place in the record.
    if (!(gPrefs[kPrefsMenuByte] & kPrefShowInvisibles)) {
      UInt16 finderFlags = entry.hFileInfo.ioFlFndrInfo.fdFlags;
      if ((finderFlags & kIsInvisible) || (name[0] > 0 && name[1] == '.')) continue;
    }

    FSSpec spec;
    if (FSMakeFSSpec(folder->vRefNum, folderID, name, &spec) != noErr) continue;

    Boolean viaAlias = false;
    if (gPrefs[kPrefsMenuByte] & kPrefResolveAliases) {
      FSSpec target = spec;
      Boolean targetIsFolder = isFolder;
      // Only whether the entry leads to a folder, and viaAlias, come from resolving; the item
      // still names the alias entry itself.
      ResolveAliasFileWithMountFlagsNoUI(&target, false, &targetIsFolder, &viaAlias,
                                         kResolveAliasFileNoUI);
      isFolder = targetIsFolder;
    }

    if (!AppendFileItem(menu, next, &spec, isFolder, viaAlias)) continue;
    if (indented) SetMenuItemIndent(menu, next, 1);
    ++next;
  }

  if (next == firstIndex) {
    // A folder the user may not read is no empty folder: say so.
    const Boolean unreadable = found && !FolderEntriesReadable(folder->vRefNum, folderID);
    AppendMessageItem(menu, next, unreadable ? CFSTR("message27") : CFSTR("message06"), indented);
  }
}
