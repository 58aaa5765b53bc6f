/*
 * Shows one file or folder's properties in a window built from the bundle's nib and applies edits
 * to that item. ShowInfoWindow creates the window on first use and fills every field from the
 * disk. When it is called from the menu, it also saves the name and codes for the Cancel buttons.
 * A single window handler routes commands, keys, mouse events and launcher submenu fills, and most
 * edits end in a refill so the fields match the disk. gInfoItem, with its node ID and creation
 * date, identifies the item, and InfoItemStillShown checks it before item commands act.
 */
#include "plugin/info/info_window.h"

#include <Aliases.h>
#include <CFString.h>
#include <IBCarbonRuntime.h>
#include <IconServices.h>
#include <LaunchServices.h>
#include <MacMemory.h>
#include <Menus.h>

#include "finder/finder_requests.h"
#include "plugin/entry/menu_cycle.h"
#include "plugin/entry/scoped_cf.h"
#include "plugin/info/item_operations.h"
#include "plugin/info/launcher_menu.h"
#include "plugin/menu/catalog_records.h"
#include "plugin/menu/file_item.h"
#include "plugin/prefs/bundle_icons.h"
#include "plugin/prefs/homepage_link.h"
#include "plugin/prefs/preferences.h"
#include "plugin/prefs/window_toolbars.h"

WindowRef gInfoWindow = nullptr;
Boolean gInfoWindowLoaded = false;
FSSpec gInfoItem = {};
// Indexed by the enum below; each control's ID is 500 plus its index.
ControlRef gInfoControls[10] = {};
// Bounds of the name, type and creator fields, in that order, used for mouse hit tests in window
// content coordinates.
Rect gInfoFieldBounds[3] = {};
ControlKeyFilterUPP gInfoKeyFilterUPP = nullptr;
// Codes of the shown item as text, one byte per character; the gSaved copies are taken when the
// window is opened from the menu and feed the Cancel buttons.
char gTypeText[4] = {' ', ' ', ' ', ' '};
char gCreatorText[4] = {' ', ' ', ' ', ' '};
char gSavedType[4] = {' ', ' ', ' ', ' '};
char gSavedCreator[4] = {' ', ' ', ' ', ' '};
HFSUniStr255 gSavedName = {};
Boolean gInfoFromMenu = false;
// Node ID and creation date at fill time; together they tell whether the shown name still refers
// to the same item.
UInt32 gInfoItemID = 0;
UTCDateTime gInfoItemCreated = {};

namespace {

constexpr OSType kInfoSignature = 'qVRL';
enum {
  kNameField = 0,  // gInfoControls index: ID 500
  kKindText = 1,
  kTypeField = 2,
  kCreatorField = 3,
  kExtensionBox = 4,
  kLockedBox = 5,
  kInvisibleBox = 6,
  kAliasBox = 7,
  kCustomIconBox = 8,
  kLauncherButton = 9,  // its menu is the launcher's own pop-up menu, kLauncherPopUp
};
constexpr UInt16 kFinderInvisible = 0x4000;
constexpr UInt16 kFinderAlias = 0x8000;
constexpr UInt16 kFinderCustomIcon = 0x0400;
constexpr SInt16 kReturnChar = 13;
constexpr SInt16 kEnterChar = 3;

// The eight pictures the window's controls show, registered before each creation.
struct WindowIcon {
  SInt16 resourceID;
  OSType type;
};
const WindowIcon kInfoIcons[] = {{128, 'iMGR'}, {121, '1   '}, {122, '2   '}, {123, '3   '},
                                 {124, '4   '}, {125, '5   '}, {126, 'OK  '}, {127, 'CL  '}};

const EventTypeSpec kInfoWindowEvents[] = {
    {kEventClassCommand, kEventCommandProcess}, {kEventClassWindow, kEventWindowToolbarSwitchMode},
    {kEventClassWindow, kEventWindowClosed},    {kEventClassKeyboard, kEventRawKeyDown},
    {kEventClassMenu, kEventMenuTargetItem},    {kEventClassMouse, kEventMouseDown},
    {kEventClassMouse, kEventMouseMoved},
};

// Only hides and disposes; gInfoWindowLoaded and the launcher menus are reset in the window-closed
// case of InfoWindowEventHandler.
void CloseInfoWindow() {
  HideWindow(gInfoWindow);
  DisposeWindow(gInfoWindow);
}

void SetFieldString(ControlRef control, CFStringRef text) {
  // The tag takes the address of the CFStringRef, hence sizeof text and &text.
  SetControlData(control, 0, kControlEditTextCFStringTag, sizeof text, &text);
}

bool IsZeroCode(const char code[4]) {
  return code[0] == 0 && code[1] == 0 && code[2] == 0 && code[3] == 0;
}

// A file without a code has four NUL bytes: the field shows nothing rather than invisible
// characters that typing would land behind.
void SetFieldCode(ControlRef control, const char code[4]) {
  SetControlData(control, 0, kControlEditTextTextTag, IsZeroCode(code) ? 0 : 4, code);
}

// Builds the window once: it loads "OptionWindow", installs the toolbar and the event handler,
// caches the ten controls and three field bounds, and hands the shared key filter to both code
// fields. Returns false only when the nib or the window cannot be made.
bool CreateInfoWindow() {
  IconRef icons[8] = {};
  for (int i = 0; i < 8; ++i) {
    RegisterBundleIcon(kInfoIcons[i].resourceID, kInfoIcons[i].type, &icons[i]);
  }
  IBNibRef nib = nullptr;
  OSStatus err = CreateNibReferenceWithCFBundle(gPluginBundle, CFSTR("main"), &nib);
  if (err == noErr) {
    err = CreateWindowFromNib(nib, CFSTR("OptionWindow"), &gInfoWindow);
    DisposeNibReference(nib);
  }
  // Icon refs are released whether or not the window was made.
  for (IconRef icon : icons) {
    if (icon) ReleaseIconRef(icon);
  }
  if (err != noErr) return false;

  AttachToolbar(gInfoWindow, InfoToolbarHandler);
  InstallEventHandler(GetWindowEventTarget(gInfoWindow), NewEventHandlerUPP(InfoWindowEventHandler),
                      sizeof kInfoWindowEvents / sizeof kInfoWindowEvents[0], kInfoWindowEvents,
                      nullptr, nullptr);
  gInfoWindowLoaded = true;
  // A missing ID leaves its slot null rather than a control from an earlier window.
  for (int i = 0; i < 10; ++i) {
    ControlID id = {kInfoSignature, 500 + i};
    gInfoControls[i] = nullptr;
    GetControlByID(gInfoWindow, &id, &gInfoControls[i]);
  }
  GetControlBounds(gInfoControls[kNameField], &gInfoFieldBounds[0]);
  GetControlBounds(gInfoControls[kTypeField], &gInfoFieldBounds[1]);
  GetControlBounds(gInfoControls[kCreatorField], &gInfoFieldBounds[2]);
  // The filter UPP must already exist; ShowInfoWindow creates it before calling here.
  SetControlData(gInfoControls[kTypeField], 0, kControlEditTextKeyFilterTag,
                 sizeof gInfoKeyFilterUPP, &gInfoKeyFilterUPP);
  SetControlData(gInfoControls[kCreatorField], 0, kControlEditTextKeyFilterTag,
                 sizeof gInfoKeyFilterUPP, &gInfoKeyFilterUPP);
  // One empty menu per launcher level; only the pop-up level is filled now, and deeper ones are
  // filled as they are pointed at.
  for (int i = 0; i < kLauncherMenuCount; ++i) CreateNewMenu(0, 0, &gLauncherMenus[i]);
  BuildLauncherMenu(&gLauncherMenus[kLauncherPopUp]);
  SetControlPopupMenuHandle(gInfoControls[kLauncherButton], gLauncherMenus[kLauncherPopUp]);
  return true;
}

void SetActive(ControlRef control, bool active) {
  if (active) {
    ActivateControl(control);
  } else {
    DeactivateControl(control);
  }
}

// Takes an index into gInfoControls rather than a control.
void SetActive(int control, bool active) {
  SetActive(gInfoControls[control], active);
}

// The OK and Cancel buttons of the type and creator fields (IDs 520 to 523), which go with
// their fields: only a file has codes.
void SetCodeButtonsActive(bool active) {
  for (SInt32 id = 520; id <= 523; ++id) {
    ControlID button = {kInfoSignature, id};
    ControlRef control = nullptr;
    if (GetControlByID(gInfoWindow, &button, &control) == noErr) SetActive(control, active);
  }
}

// Fills every field from the disk; `name` receives the item's name.
void FillInfoWindow(const FSSpec* item, const FSRef* ref, HFSUniStr255* name) {
  // The item is recorded first, so the icon and later commands refer to it even when a lookup
  // below fails.
  gInfoItem = *item;
  ShowInfoItemIcon(item);

  FSCatalogInfo catalog = {};
  // On failure, the node ID and date keep their previous values and the name field is left as it
  // was.
  if (FSGetCatalogInfo(ref, kFSCatInfoNodeID | kFSCatInfoCreateDate, &catalog, name, nullptr,
                       nullptr) == noErr) {
    gInfoItemID = catalog.nodeID;
    gInfoItemCreated = catalog.createDate;
    ScopedCF<CFStringRef> text(CFStringCreateWithCharacters(nullptr, name->unicode, name->length));
    SetFieldString(gInfoControls[kNameField], text.get());
  }
  CFStringRef kind = nullptr;
  if (LSCopyKindStringForRef(ref, &kind) == noErr) {
    SetControlData(gInfoControls[kKindText], 0, kControlStaticTextCFStringTag, sizeof kind, &kind);
    CFRelease(kind);
  }
  LSItemInfoRecord info = {};
  // If this call fails, info stays zeroed: the extension box shows checked and the item is treated
  // as having codes.
  LSCopyItemInfoForRef(ref, kLSRequestBasicFlagsOnly, &info);
  SetControlValue(gInfoControls[kExtensionBox],
                  (info.flags & kLSItemInfoExtensionIsHidden) ? 0 : 1);

  Str255 nameBuffer;
  CInfoPBRec pb = {};
  GetItemRecord(item, nameBuffer, &pb);
  bool isFolder = pb.hFileInfo.ioFlAttrib & kioFlAttribDirMask;
  // Folders keep their Finder flags in the directory record and files in the file record; the same
  // bit masks serve both.
  UInt16 flags = isFolder ? pb.dirInfo.ioDrUsrWds.frFlags : pb.hFileInfo.ioFlFndrInfo.fdFlags;
  SetControlValue(gInfoControls[kLockedBox], (pb.hFileInfo.ioFlAttrib & kioFlAttribLockedMask));
  SetControlValue(gInfoControls[kInvisibleBox], (flags & kFinderInvisible) ? 1 : 0);
  SetControlValue(gInfoControls[kAliasBox], (flags & kFinderAlias) ? 1 : 0);
  SetControlValue(gInfoControls[kCustomIconBox], (flags & kFinderCustomIcon) ? 1 : 0);

  // Reset first so that a container leaves spaces, not the previous item's codes, for the saved
  // copies.
  BlockMoveData("    ", gTypeText, 4);
  BlockMoveData("    ", gCreatorText, 4);
  // The alias flag first: an alias file counts as a file even where it is a container.
  bool hasCodes = (flags & kFinderAlias) || !(info.flags & kLSItemInfoIsContainer);
  SetCodeButtonsActive(hasCodes);
  if (hasCodes) {
    // Activates indices 2 through 8: type, creator, extension, locked, invisible, alias and custom
    // icon.
    for (int control = kTypeField; control <= kCustomIconBox; ++control) SetActive(control, true);
    OSType type = pb.hFileInfo.ioFlFndrInfo.fdType;
    OSType creator = pb.hFileInfo.ioFlFndrInfo.fdCreator;
    for (int i = 0; i < 4; ++i) {
      // The first character is the top byte: shift 24 for i = 0, down to 0 for i = 3.
      gTypeText[i] = static_cast<char>(type >> (24 - 8 * i));
      gCreatorText[i] = static_cast<char>(creator >> (24 - 8 * i));
    }
  } else {
    for (int control : {kTypeField, kCreatorField, kLockedBox, kAliasBox}) {
      SetActive(control, false);
    }
    for (int control : {kExtensionBox, kInvisibleBox, kCustomIconBox}) SetActive(control, true);
  }
  if (hasCodes) {
    SetFieldCode(gInfoControls[kTypeField], gTypeText);
    SetFieldCode(gInfoControls[kCreatorField], gCreatorText);
  } else {
    // A container has no codes: its dimmed fields show none rather than four spaces.
    SetControlData(gInfoControls[kTypeField], 0, kControlEditTextTextTag, 0, "");
    SetControlData(gInfoControls[kCreatorField], 0, kControlEditTextTextTag, 0, "");
  }
}

// The first four bytes of a code field, and how many there were. An empty field stands for no
// code, as it shows one: four NUL bytes.
SInt32 FieldCode(ControlRef field, char code[4]) {
  // At most four bytes are copied, while size reports the full text length: "abcdef" gives "abcd"
  // and returns 4, and "ab" returns 2.
  Size size = 0;
  GetControlData(field, 0, kControlEditTextTextTag, 4, code, &size);
  if (size == 0) {
    BlockMoveData("\0\0\0\0", code, 4);
    return 4;
  }
  return static_cast<SInt32>(size < 4 ? size : 4);
}

// Whether the name shown still belongs to the item shown: another program may have replaced
// it since the window was filled. If not, the window shows what now has the name, and the
// caller does nothing to it.
bool InfoItemStillShown() {
  FSRef ref;
  FSCatalogInfo catalog = {};
  // A failed ref or catalog lookup counts as a different item, the same as a changed ID or date.
  bool same = FSpMakeFSRef(&gInfoItem, &ref) == noErr &&
              FSGetCatalogInfo(&ref, kFSCatInfoNodeID | kFSCatInfoCreateDate, &catalog, nullptr,
                               nullptr, nullptr) == noErr &&
              catalog.nodeID == gInfoItemID &&
              catalog.createDate.highSeconds == gInfoItemCreated.highSeconds &&
              catalog.createDate.lowSeconds == gInfoItemCreated.lowSeconds &&
              catalog.createDate.fraction == gInfoItemCreated.fraction;
  if (!same) ShowInfoWindow(&gInfoItem);
  return same;
}

// Applies the name and both codes, then refills. It runs from the OK buttons, from Return or Enter
// in the name field, and through the key filter of the code fields.
void ApplyInfoFields() {
  if (!InfoItemStillShown()) return;
  CFStringRef name = nullptr;
  // The string comes back retained, hence the release below; a null name is passed on as it is.
  GetControlData(gInfoControls[kNameField], 0, kControlEditTextCFStringTag, sizeof name, &name,
                 nullptr);
  RenameInfoItem(&gInfoItem, name);
  if (name) CFRelease(name);
  // One buffer serves both codes: after type "abcd", a creator "xy" leaves "xycd" in it, but its
  // length of 2 limits what counts.
  char code[4] = {};
  SInt32 length = FieldCode(gInfoControls[kTypeField], code);
  SetInfoItemCode(&gInfoItem, kInfoCodeType, code, length);
  length = FieldCode(gInfoControls[kCreatorField], code);
  SetInfoItemCode(&gInfoItem, kInfoCodeCreator, code, length);
  ShowInfoWindow(&gInfoItem);
}

// Opens the shown item with the application or process that a launcher menu item names.
void ChooseLauncherItem(const HICommand& command) {
  MenuRef menu = command.menu.menuRef;
  MenuItemIndex index = command.menu.menuItemIndex;
  ProcessSerialNumber process;
  UInt32 size = 0;
  // Everything the request needs is read before the window closes: closing disposes of the
  // launcher's menus.
  if (GetMenuItemProperty(menu, index, kItemPropCreator, kItemPropProcess, sizeof process, &size,
                          &process) == noErr &&
      size == sizeof process) {
    // An item with a process property names a running application, which is asked to open the
    // shown item.
    CloseInfoWindow();
    OpenItemUsing(nullptr, &gInfoItem, &process);
    return;
  }
  FSSpec application;
  // Otherwise it must be a file item; an item that was given a submenu is opened alone, and one
  // without it opens the shown item.
  if (!ReadFileItem(menu, index, &application)) return;
  MenuRef submenu = nullptr;
  GetMenuItemHierarchicalMenu(menu, index, &submenu);
  CloseInfoWindow();
  if (submenu) {
    OpenItemUsing(&application, nullptr, nullptr);
  } else {
    OpenItemUsing(&application, &gInfoItem, nullptr);
  }
}

// Commands that change or open the shown item, each refused when the item has been replaced.
bool ActsOnInfoItem(UInt32 command) {
  switch (command) {
    case 'AO_1':
    case 'AO_2':
    case 'AO_3':
    case 'AO_4':
    case 'AO_5':
    case 'CAN1':
    case 'CAN2':
    case 'CAN3':
    case 'OPT0':
    case 'oPT0':
    case 'OpT0':
    case 'OPt0':
    case kCommandLaunchItem:
      return true;
    default:
      return false;  // the OK buttons check in Apply; the home page is no item's
  }
}

OSStatus HandleInfoCommand(EventRef event) {
  HICommand command;
  if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command,
                        nullptr, &command) != noErr) {
    return eventNotHandledErr;
  }
  // The check has already refilled the window, so a refused command needs nothing more.
  if (ActsOnInfoItem(command.commandID) && !InfoItemStillShown()) return noErr;
  switch (command.commandID) {
    case 'AO_1':
    case 'AO_2':
    case 'AO_4':
    case 'AO_5': {
      // Each toggle command picks one flag bit; the lock uses its own constant.
      const UInt16 mask = command.commandID == 'AO_1'   ? UInt16{kToggleLock}
                          : command.commandID == 'AO_2' ? kFinderInvisible
                          : command.commandID == 'AO_4' ? kFinderAlias
                                                        : kFinderCustomIcon;
      // A refused toggle refills too: the window shows what the disk holds.
      ToggleInfoItemFlag(&gInfoItem, mask);
      ShowInfoWindow(&gInfoItem);
      return noErr;
    }
    case 'AO_3':
      ToggleExtensionHidden(&gInfoItem);
      ShowInfoWindow(&gInfoItem);
      return noErr;
    // Each Cancel command writes back the value saved when the window was opened from the menu,
    // both in the field and on the disk.
    case 'CAN1': {
      ScopedCF<CFStringRef> name(
          CFStringCreateWithCharacters(nullptr, gSavedName.unicode, gSavedName.length));
      SetFieldString(gInfoControls[kNameField], name.get());
      RenameInfoItem(&gInfoItem, name.get());
      ShowInfoWindow(&gInfoItem);
      return noErr;
    }
    case 'CAN2':
      SetFieldCode(gInfoControls[kTypeField], gSavedType);
      SetInfoItemCode(&gInfoItem, kInfoCodeType, gSavedType, 4);
      ShowInfoWindow(&gInfoItem);
      return noErr;
    case 'CAN3':
      SetFieldCode(gInfoControls[kCreatorField], gSavedCreator);
      SetInfoItemCode(&gInfoItem, kInfoCodeCreator, gSavedCreator, 4);
      ShowInfoWindow(&gInfoItem);
      return noErr;
    case 'OK_1':
    case 'OK_2':
    case 'OK_3':
      ApplyInfoFields();
      return noErr;
    // The option commands need the item still shown; the home page command does not.
    case 'OPT0':
      SendFinderEvent('aevt', 'odoc', &gInfoItem);
      return noErr;
    case 'oPT0':
      SendFinderEvent('misc', 'mvis', &gInfoItem);
      return noErr;
    case 'OpT0':
      // A Finder request about the item follows the fork removal, then the window refills.
      RemoveResourceFork(&gInfoItem);
      SendFinderEvent('fndr', 'fupd', &gInfoItem);
      ShowInfoWindow(&gInfoItem);
      return noErr;
    case 'OPt0':
      DeleteInfoItem(&gInfoItem);
      // The item is gone, so the window closes instead of refilling.
      CloseInfoWindow();
      return noErr;
    case 'opT0':
      OpenHomepage();
      return noErr;
    case kCommandLaunchItem:
      ChooseLauncherItem(command);
      return noErr;
    default:
      return eventNotHandledErr;
  }
}

// Fills a launcher submenu only when the menu is a launcher level and the item is a file item that
// resolves to a folder and was given a submenu.
void FillLauncherSubmenu(EventRef event) {
  MenuRef menu = nullptr;
  MenuItemIndex index = 0;
  if (GetEventParameter(event, kEventParamDirectObject, typeMenuRef, nullptr, sizeof menu, nullptr,
                        &menu) != noErr ||
      GetEventParameter(event, kEventParamMenuItemIndex, typeMenuItemIndex, nullptr, sizeof index,
                        nullptr, &index) != noErr) {
    return;
  }
  // The level of the menu pointed at; the folder's contents go into the menu one level deeper.
  int depth = -1;
  for (int i = 0; i < kLauncherDeepest; ++i) {
    if (gLauncherMenus[i] == menu) {
      depth = i;
      break;
    }
  }
  if (depth < 0) return;
  FSSpec folder;
  if (!ReadFileItem(menu, index, &folder)) return;
  if (!ResolveToFolder(&folder)) return;
  MenuRef submenu = nullptr;
  GetMenuItemHierarchicalMenu(menu, index, &submenu);
  if (!submenu) return;
  BuildLauncherFolderMenu(&folder, gLauncherMenus[depth + 1]);
  SetMenuItemHierarchicalMenu(menu, index, gLauncherMenus[depth + 1]);
}

void HandleInfoKey(EventRef event) {
  char character = 0;
  GetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, nullptr, sizeof character, nullptr,
                    &character);
  // Return or Enter applies the fields only from the name field; the code fields catch those keys
  // in their key filter.
  if (character == kReturnChar || character == kEnterChar) {
    ControlRef focus = nullptr;
    GetKeyboardFocus(gInfoWindow, &focus);
    if (focus && focus == gInfoControls[kNameField]) ApplyInfoFields();
    return;
  }
  // Command-W with no other modifier closes the window.
  if (character != 'w') return;
  UInt32 modifiers = 0;
  GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers, nullptr,
                    &modifiers);
  if (modifiers == cmdKey) CloseInfoWindow();
}

// Right and bottom edges count as outside.
bool PointInRect(Point point, const Rect& rect) {
  return point.v >= rect.top && point.v < rect.bottom && point.h >= rect.left &&
         point.h < rect.right;
}

void HandleInfoMouse(EventRef event) {
  // Acts only while this window is in front; the event is always passed on.
  if (FrontWindow() != gInfoWindow) return;
  Point where;
  if (GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof where,
                        nullptr, &where) != noErr) {
    return;
  }
  Rect window;
  // The mouse location is global, so subtracting the content origin makes it comparable with the
  // control bounds.
  GetWindowBounds(gInfoWindow, kWindowContentRgn, &window);
  where.v -= window.top;
  where.h -= window.left;
  // A click outside the three edit fields drops keyboard focus; a click inside leaves focus to the
  // field.
  if (GetEventKind(event) == kEventMouseDown) {
    for (const Rect& field : gInfoFieldBounds) {
      if (PointInRect(where, field)) return;
    }
    ClearKeyboardFocus(gInfoWindow);
    return;
  }
  // On a move, the arrow is set first and replaced by the I-beam only over an active edit field.
  SetThemeCursor(kThemeArrowCursor);
  const int fields[3] = {kNameField, kTypeField, kCreatorField};
  for (int i = 0; i < 3; ++i) {
    if (!PointInRect(where, gInfoFieldBounds[i])) continue;
    if (IsControlActive(gInfoControls[fields[i]])) SetThemeCursor(kThemeIBeamCursor);
    return;
  }
}

}  // namespace

void ShowInfoWindow(const FSSpec* item) {
  // The UPP is made before the window so that CreateInfoWindow can hand it to the code fields.
  if (!gInfoKeyFilterUPP) gInfoKeyFilterUPP = NewControlKeyFilterUPP(InfoFieldKeyFilter);
  if (!gInfoWindowLoaded && !CreateInfoWindow()) return;
  // Toolbar visibility follows the preference bit on every show.
  ShowHideWindowToolbar(gInfoWindow, !(gPrefs[kPrefsStyleByte] & kPrefInfoToolbarHidden), false);

  HFSUniStr255 name = {};
  FSRef ref;
  // Without an FSRef, the window keeps its previous contents, gInfoItem included.
  if (FSpMakeFSRef(item, &ref) == noErr) FillInfoWindow(item, &ref, &name);
  // Only a show started from the menu saves the name and codes; refills after edits keep the first
  // saved values for Cancel.
  if (gInfoFromMenu) {
    BlockMoveData(gTypeText, gSavedType, 4);
    BlockMoveData(gCreatorText, gSavedCreator, 4);
    gSavedName = name;
  }
  SelectWindow(gInfoWindow);
  ShowWindow(gInfoWindow);
}

// Shows the item's icon in control 499; nothing changes when the control or the icon cannot be
// had.
void ShowInfoItemIcon(const FSSpec* item) {
  ControlID id = {kInfoSignature, 499};
  ControlRef control = nullptr;
  if (GetControlByID(gInfoWindow, &id, &control) != noErr) return;
  IconRef icon = nullptr;
  SInt16 label = 0;
  if (GetIconRefFromFile(item, &icon, &label) != noErr) return;
  ControlButtonContentInfo content;
  content.contentType = kControlContentIconRef;
  content.u.iconRef = icon;
  SetControlData(control, 0, kControlIconContentTag, sizeof content, &content);
  ReleaseIconRef(icon);
  Draw1Control(control);
}

OSStatus InfoWindowEventHandler(EventHandlerCallRef, EventRef event, void*) {
  switch (GetEventClass(event)) {
    case kEventClassCommand:
      return HandleInfoCommand(event);
    case kEventClassWindow:
      if (GetEventKind(event) == kEventWindowClosed) {
        // The window is gone, so the next show rebuilds it along with its launcher menus.
        gInfoWindowLoaded = false;
        for (MenuRef& menu : gLauncherMenus) {
          if (menu) DisposeMenu(menu);
          menu = nullptr;
        }
      } else if (GetEventKind(event) == kEventWindowToolbarSwitchMode) {
        // The toolbar button flips the preference bit and saves it at once, so the next show
        // matches.
        gPrefs[kPrefsStyleByte] ^= kPrefInfoToolbarHidden;
        SavePreferences();
      }
      // Returning not handled lets the standard window handling go on.
      return eventNotHandledErr;
    case kEventClassKeyboard:
      HandleInfoKey(event);
      return eventNotHandledErr;
    case kEventClassMenu:
      if (GetEventKind(event) == kEventMenuTargetItem) FillLauncherSubmenu(event);
      return eventNotHandledErr;
    case kEventClassMouse:
      HandleInfoMouse(event);
      return eventNotHandledErr;
    default:
      return eventNotHandledErr;
  }
}

// Return or Enter in a code field applies all fields and is swallowed; other keys reach the field.
ControlKeyFilterResult InfoFieldKeyFilter(ControlRef, SInt16*, SInt16* charCode, EventModifiers*) {
  if (*charCode == kReturnChar || *charCode == kEnterChar) {
    ApplyInfoFields();
    return kControlKeyFilterBlockKey;
  }
  return kControlKeyFilterPassKey;
}
