/*
 * Fills the launcher pop-up. BuildLauncherMenu clears it, then appends a bold-italic title, the
 * running foreground applications, the records of the launch-items file and the standard
 * application folders, each group under a header. BuildLauncherFolderMenu fills a menu with the
 * visible applications and folders of one folder, resolving aliases. Both add entries through
 * AddLauncherItem. It stores the item's volume, name and parent ID on each menu item, plus the
 * process serial number for running applications, and gives folder items
 * gLauncherMenus[kLauncherPlaceholder] as their submenu.
 */
#include "plugin/info/launcher_menu.h"

#include <Aliases.h>
#include <CFString.h>
#include <IconServices.h>
#include <LaunchServices.h>
#include <MacErrors.h>
#include <MacMemory.h>
#include <PascalStrings.h>
#include "plugin/entry/menu_cycle.h"
#include "plugin/entry/scoped_cf.h"
#include "plugin/info/launch_items.h"
#include "plugin/menu/catalog_records.h"
#include "plugin/menu/file_item.h"
#include "plugin/menu/localized_items.h"
#include "plugin/prefs/bundle_icons.h"
#include "plugin/prefs/preferences.h"

// AddLauncherItem attaches the kLauncherPlaceholder entry as the submenu of every folder item it
// appends.
MenuRef gLauncherMenus[kLauncherMenuCount];

namespace {

constexpr SInt16 kApplicationsIconID = 139;
constexpr SInt16 kUtilitiesIconID = 140;
constexpr SInt16 kDeveloperIconID = 141;

// The preference is read for each item, so icons follow its current value at every rebuild.
bool ShowIcons() {
  return gPrefs[kPrefsMenuByte] & kPrefShowIcons;
}

// An enabled, indented message, with the caution icon when icons are shown.
void AppendMessage(MenuRef menu, CFStringRef key) {
  AppendMessageItem(menu, CountMenuItems(menu) + 1, key, true);
}

// The caller's icon reference is released as soon as it has been handed to the menu item.
void SetIcon(MenuRef menu, MenuItemIndex index, IconRef icon) {
  SetMenuItemIconHandle(menu, index, kMenuIconRefType, reinterpret_cast<Handle>(icon));
  ReleaseIconRef(icon);
}

// Any failure to make the FSRef or query Launch Services yields false, so an unreadable item is
// treated as no application.
Boolean IsApplication(const FSSpec* item) {
  FSRef ref;
  LSItemInfoRecord info;
  return FSpMakeFSRef(item, &ref) == noErr &&
         LSCopyItemInfoForRef(&ref, kLSRequestBasicFlagsOnly, &info) == noErr &&
         (info.flags & kLSItemInfoIsApplication);
}

void AppendRunningApplications(MenuRef menu) {
  // Starting from kNoProcess makes GetNextProcess return the first process. The loop ends when no
  // process is left.
  ProcessSerialNumber psn = {0, kNoProcess};
  while (GetNextProcess(&psn) == noErr) {
    ProcessInfoRec info = {};
    info.processInfoLength = sizeof info;
    if (GetProcessInformation(&psn, &info) != noErr) continue;  // gone since
    // Background-only processes are left out. Every other one is added with its process serial
    // number stored on the item.
    if (info.processMode & modeOnlyBackground) continue;
    FSRef location;
    if (GetProcessBundleLocation(&psn, &location) != noErr) continue;
    FSSpec spec;
    if (FSGetCatalogInfo(&location, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr) != noErr) {
      continue;
    }
    AddLauncherItem(menu, &spec, true, false, &psn);
  }
}

// One alias record of the launch-items file: its target when that is an application or a
// folder.
Boolean AppendLaunchItem(MenuRef menu, AliasHandle alias) {
  FSRef target;
  Boolean changed = false;  // an updated record is not written back
  if (FSResolveAliasWithMountFlags(nullptr, alias, &target, &changed, kResolveAliasFileNoUI) !=
      noErr) {
    return false;
  }
  LSItemInfoRecord info;
  if (LSCopyItemInfoForRef(&target, kLSRequestBasicFlagsOnly, &info) != noErr) return false;
  FSSpec spec;
  if (FSGetCatalogInfo(&target, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr) != noErr) {
    return false;
  }
  // An item flagged both as an application and as a container is added as an application.
  if (info.flags & kLSItemInfoIsApplication)
    return AddLauncherItem(menu, &spec, true, false, nullptr);
  if (info.flags & kLSItemInfoIsContainer)
    return AddLauncherItem(menu, &spec, false, true, nullptr);
  return false;
}

void AppendLaunchItems(MenuRef menu) {
  SInt16 file = 0;
  SInt16 count = 0;
  if (OpenLaunchItems(&file, &count) != noErr) return;
  // When there are no records, the file is closed and no header is added.
  if (count <= 0) {
    FSClose(file);
    return;
  }

  AppendSeparatorItem(menu);
  AppendHeaderItem(menu, CFSTR("message21"));
  // Separators count as appended, so the message06 line appears only when every alias record
  // failed to resolve or was of another kind.
  bool appended = false;
  for (SInt16 i = 0; i < count; ++i) {
    AliasHandle alias = nullptr;
    if (ReadLaunchItem(file, &alias) != noErr) break;  // damaged from here on: the rest is left
    if (!alias) {
      AppendSeparatorItem(menu);
      appended = true;
      continue;
    }
    if (AppendLaunchItem(menu, alias)) appended = true;
    DisposeHandle(reinterpret_cast<Handle>(alias));
  }
  if (!appended) AppendMessage(menu, CFSTR("message06"));
  FSClose(file);
}

// The folder `name` directly inside `parentID`: its FSSpec and directory ID. False when there
// is no such item or it is no folder.
bool FindSubfolder(SInt16 vRefNum, SInt32 parentID, ConstStr255Param name, FSSpec* spec,
                   SInt32* dirID) {
  Str255 buffer;
  CInfoPBRec pb;
  if (GetCatalogRecord(vRefNum, parentID, name, buffer, &pb) != noErr ||
      !(pb.dirInfo.ioFlAttrib & kioFlAttribDirMask)) {
    return false;
  }
  *dirID = pb.dirInfo.ioDrDirID;
  // The spec is built from the parent and the name, so it names the folder itself, while *dirID is
  // the ID used to look inside it.
  return FSMakeFSSpec(vRefNum, parentID, name, spec) == noErr;
}

bool AppendApplicationFolder(MenuRef menu, const FSSpec* folder, CFStringRef key, SInt16 iconID) {
  if (!AddLauncherItem(menu, folder, false, true, nullptr)) return false;
  // The item just appended is the last one, so its index equals the item count. Its display name
  // is then replaced by the localized text.
  const MenuItemIndex index = CountMenuItems(menu);
  ScopedCF<CFStringRef> text(CopyLocalizedText(key));
  SetMenuItemTextWithCFString(menu, index, text.get());
  if (ShowIcons()) SetBundleIconItem(menu, index, iconID, kIconTypeLauncher);
  return true;
}

// "Applications" and "Developer" at the root of the system disk (the folder that holds
// "Users"), "Utilities" inside "Applications". True when any of the three was appended.
bool AppendApplicationFolders(MenuRef menu) {
  FSRef users;
  FSSpec usersSpec;
  if (FSFindFolder(kOnSystemDisk, kUsersFolderType, kDontCreateFolder, &users) != noErr ||
      FSGetCatalogInfo(&users, kFSCatInfoNone, nullptr, nullptr, &usersSpec, nullptr) != noErr) {
    return false;
  }
  const SInt16 vRefNum = usersSpec.vRefNum;
  const SInt32 rootID = usersSpec.parID;

  bool appended = false;
  FSSpec spec;
  SInt32 applicationsID = 0;
  SInt32 otherID = 0;
  if (FindSubfolder(vRefNum, rootID, tb::PStr("Applications"), &spec, &applicationsID)) {
    appended |= AppendApplicationFolder(menu, &spec, CFSTR("message23"), kApplicationsIconID);
    if (FindSubfolder(vRefNum, applicationsID, tb::PStr("Utilities"), &spec, &otherID)) {
      appended |= AppendApplicationFolder(menu, &spec, CFSTR("message24"), kUtilitiesIconID);
    }
  }
  SInt32 developerID = 0;
  // The Developer folder itself is not added; only its Applications folder is, labelled by
  // message25.
  if (FindSubfolder(vRefNum, rootID, tb::PStr("Developer"), &spec, &developerID) &&
      FindSubfolder(vRefNum, developerID, tb::PStr("Applications"), &spec, &otherID)) {
    appended |= AppendApplicationFolder(menu, &spec, CFSTR("message25"), kDeveloperIconID);
  }
  return appended;
}

}  // namespace

Boolean AddLauncherItem(MenuRef menu, const FSSpec* item, Boolean isApplication, Boolean isFolder,
                        const ProcessSerialNumber* process) {
  FSRef ref;
  if (FSpMakeFSRef(item, &ref) != noErr) return false;
  CFStringRef name = nullptr;
  // A failure here or in the append returns false with the menu unchanged.
  if (LSCopyDisplayNameForRef(&ref, &name) != noErr) return false;
  ScopedCF<CFStringRef> nameHolder(name);
  MenuItemIndex index = 0;
  if (AppendMenuItemTextWithCFString(menu, name, 0, kCommandLaunchItem, &index) != noErr) {
    return false;
  }

  if (ShowIcons()) {
    IconRef icon = nullptr;
    if (GetIconRefFromFile(item, &icon, nullptr) == noErr && icon) SetIcon(menu, index, icon);
  }
  // Together with the reference constant below, these properties hold every field of the item's
  // FSSpec: volume, name and parent ID.
  SetMenuItemProperty(menu, index, kItemPropCreator, kItemPropVolume, sizeof item->vRefNum,
                      &item->vRefNum);
  SetMenuItemProperty(menu, index, kItemPropCreator, kItemPropName, item->name[0] + 1u, item->name);
  if (process) {
    SetMenuItemProperty(menu, index, kItemPropCreator, kItemPropProcess, sizeof *process, process);
  }
  // The parent ID passes through UInt32 into the reference constant, so its bits are kept
  // unchanged.
  SetMenuItemRefCon(menu, index, static_cast<URefCon>(static_cast<UInt32>(item->parID)));
  SetMenuItemIndent(menu, index, 1);

  // Only folders that are not applications get a submenu. The attribute lets the folder item
  // itself be chosen as well as the items of its submenu.
  if (isFolder && !isApplication) {
    ChangeMenuItemAttributes(menu, index, kMenuItemAttrSubmenuParentChoosable, 0);
    SetMenuItemHierarchicalMenu(menu, index, gLauncherMenus[kLauncherPlaceholder]);
  }
  return true;
}

void BuildLauncherMenu(MenuRef* menu) {
  MenuRef popUp = *menu;
  // All old items are deleted first, so each rebuild starts from an empty menu.
  if (UInt16 count = CountMenuItems(popUp)) DeleteMenuItems(popUp, 1, count);

  // A zero index means no title was appended, and no style is set then.
  if (MenuItemIndex title = AppendLocalizedItem(popUp, CFSTR("message19"), 0)) {
    SetItemStyle(popUp, title, kItemStyleBoldItalic);
  }
  AppendSeparatorItem(popUp);
  AppendHeaderItem(popUp, CFSTR("message20"));
  AppendRunningApplications(popUp);
  AppendLaunchItems(popUp);
  AppendSeparatorItem(popUp);
  AppendHeaderItem(popUp, CFSTR("message22"));
  // The message26 line stands in when none of the three folders was found.
  if (!AppendApplicationFolders(popUp)) AppendMessage(popUp, CFSTR("message26"));
}

void BuildLauncherFolderMenu(const FSSpec* folder, MenuRef menu) {
  if (UInt16 count = CountMenuItems(menu)) DeleteMenuItems(menu, 1, count);

  SInt32 folderID = 0;
  UInt32 entries = 0;
  // An unreadable folder leaves the menu empty. An empty folder gets a single message06 line,
  // passed false where the pop-up's messages pass true.
  if (!ReadFolderInfo(folder, &folderID, &entries)) return;
  if (entries == 0) {
    AppendMessageItem(menu, 1, CFSTR("message06"), false);
    return;
  }

  bool appended = false;
  // Entries are read by index from 1 up to the count read before. An entry that fails at any step
  // is skipped, and the loop goes on.
  for (UInt32 i = 1; i <= entries; ++i) {
    Str255 name;
    CInfoPBRec entry;
    if (!ReadFolderEntry(folder->vRefNum, folderID, i, name, &entry)) continue;
    if (entry.hFileInfo.ioFlFndrInfo.fdFlags & kIsInvisible) continue;
    FSSpec spec;
    if (FSMakeFSSpec(folder->vRefNum, folderID, name, &spec) != noErr) continue;

    Boolean isFolder = (entry.hFileInfo.ioFlAttrib & kioFlAttribDirMask) != 0;
    Boolean wasAliased = false;
    // Alias chains are not followed, because of the false argument, and no UI is shown. On
    // success, spec and isFolder describe the alias's target.
    if (ResolveAliasFileWithMountFlagsNoUI(&spec, false, &isFolder, &wasAliased,
                                           kResolveAliasFileNoUI) != noErr) {
      continue;
    }
    // The test runs after resolving, so it looks at the target's name: a target whose name starts
    // with a dot is left out.
    if (spec.name[0] > 0 && spec.name[1] == '.') continue;

    // The application test comes first, because an application bundle is also a folder.
    if (IsApplication(&spec)) {
      appended |= AddLauncherItem(menu, &spec, true, false, nullptr);
    } else if (isFolder) {
      appended |= AddLauncherItem(menu, &spec, false, true, nullptr);
    }
  }
  // As in the pop-up, the message appears only when no entry at all was added.
  if (!appended) AppendMessageItem(menu, 1, CFSTR("message06"), false);
}
