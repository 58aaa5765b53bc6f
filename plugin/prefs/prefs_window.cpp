/*
 * Shows a window whose check boxes and radio buttons mirror the bits of gPrefs, and writes each
 * change to the preferences file at once. ShowPrefsWindow creates the window from the bundle's nib
 * on first use. UpdatePrefsControls then looks up the fifteen controls into gPrefsControls and
 * sets them from gPrefs. Later command events flip bits through ApplySettingCommand, which needs
 * those looked-up controls for the radio buttons. gPrefsWindow and gPrefsWindowOpen are set on
 * creation and cleared when the window reports it has closed, so the next ShowPrefsWindow builds a
 * fresh window; toolbar commands reset the record, clear the recent items or open the home page.
 */
#include "plugin/prefs/prefs_window.h"

#include <CFBundle.h>
#include <IBCarbonRuntime.h>
#include <TextEncodingConverter.h>

#include "plugin/entry/menu_cycle.h"
#include "plugin/entry/scoped_cf.h"
#include "plugin/menu/recent_items.h"
#include "plugin/prefs/bundle_icons.h"
#include "plugin/prefs/homepage_link.h"
#include "plugin/prefs/preferences.h"
#include "plugin/prefs/window_toolbars.h"

// Null until CreatePrefsWindow succeeds, and null again after kEventWindowClosed.
WindowRef gPrefsWindow = nullptr;
Boolean gPrefsWindowOpen = false;
// Slot i holds the control with ID 501 + i: slots 0 to 10 are the check boxes and 11 to 14 the
// radio buttons; every UpdatePrefsControls refills them.
ControlRef gPrefsControls[15] = {};

namespace {

constexpr OSType kPrefsControlSignature = 'qVRL';
// Appended after the localized label to make the text of control 500.
constexpr const char* kVersionSuffix = " 1.5.4";

// The check boxes 501 to 511: their byte and bit, in control order.
struct CheckBoxBit {
  // The command the control sends when clicked, matched in ApplySettingCommand.
  UInt32 command;
  int byte;
  UInt8 bit;
};

// Entry i belongs to control 501 + i. UpdatePrefsControls relies on this order to set the first
// ten from the record, and sets the eleventh itself because it is shown inverted.
const CheckBoxBit kCheckBoxes[] = {
    {'Of%1', kPrefsMenuByte, kPrefShowCommands},
    {'Of%2', kPrefsMenuByte, kPrefShowContents},
    {'Of%3', kPrefsMenuByte, kPrefFolderSubmenus},
    {'Of%4', kPrefsMenuByte, kPrefResolveAliases},
    {'Of%5', kPrefsMenuByte, kPrefItalicAliases},
    {'Of%6', kPrefsMenuByte, kPrefShowInvisibles},
    {'Of%7', kPrefsMenuByte, kPrefPackageSubmenus},
    {'Of%8', kPrefsMenuByte, kPrefShowIcons},
    {'Of%9', kPrefsStyleByte, kPrefStyleSymlinks},
    {'Of%A', kPrefsStyleByte, kPrefBoldApplications},
    {'Of%B', kPrefsStyleByte, kPrefHideRecentItems},  // shown inverted: on when clear
};

// The radio buttons 512 to 515, in the order of their counts, with their field values.
struct RadioCount {
  UInt32 command;
  UInt8 field;
};

// Each field is a value of kPrefRecentCountMask (0x18), and the four cover every value it can
// take, so exactly one button matches. A byte 1 with those bits clear, as ResetPreferences leaves
// it (only the reserved bit kept), selects 'Of%D', the count of 10.
const RadioCount kRadioButtons[] = {
    {'Of%C', 0x10},  // 5
    {'Of%D', 0x00},  // 10
    {'Of%E', 0x08},  // 15
    {'Of%F', 0x18},  // 20
};

// Commands, keys, the toolbar button and closing, all dispatched by PrefsWindowHandler.
const EventTypeSpec kPrefsWindowEvents[] = {
    {kEventClassCommand, kEventCommandProcess},
    {kEventClassKeyboard, kEventRawKeyDown},
    {kEventClassWindow, kEventWindowToolbarSwitchMode},
    {kEventClassWindow, kEventWindowClosed},
};

void CloseWindow(WindowRef window) {
  HideWindow(window);
  DisposeWindow(window);
}

// Returns false, leaving gPrefsWindowOpen unset, when the nib or its "FolderWindow" cannot be
// loaded; the nib reference is released as soon as the window is made or has failed.
bool CreatePrefsWindow() {
  IBNibRef nib = nullptr;
  if (CreateNibReferenceWithCFBundle(gPluginBundle, CFSTR("main"), &nib) != noErr) return false;
  OSStatus err = CreateWindowFromNib(nib, CFSTR("FolderWindow"), &gPrefsWindow);
  DisposeNibReference(nib);
  if (err != noErr) return false;

  // AttachToolbar gives the window its toolbar and toolbar button; PrefsWindowHandler handles
  // kEventWindowToolbarSwitchMode by toggling the record's hidden bit.
  AttachToolbar(gPrefsWindow, PrefsToolbarHandler);
  InstallEventHandler(GetWindowEventTarget(gPrefsWindow), NewEventHandlerUPP(PrefsWindowHandler),
                      sizeof kPrefsWindowEvents / sizeof kPrefsWindowEvents[0], kPrefsWindowEvents,
                      nullptr, nullptr);

  ControlRef version = nullptr;
  ControlID versionID = {kPrefsControlSignature, 500};
  if (GetControlByID(gPrefsWindow, &versionID, &version) == noErr) {
    // The text is the localized "message11" followed by the suffix: with no translation the key
    // itself is the label, and if the copy fails only the suffix is shown.
    CFMutableStringRef text = CFStringCreateMutable(nullptr, 0);
    ScopedCF<CFStringRef> label(CFBundleCopyLocalizedString(
        gPluginBundle, CFSTR("message11"), CFSTR("message11"), CFSTR("Localizable")));
    if (text) {
      if (label) CFStringAppend(text, label.get());
      CFStringAppendCString(text, kVersionSuffix, GetApplicationTextEncoding());
      CFStringRef shown = text;
      // The tag takes the address of a CFStringRef, hence the local pointer; this function then
      // drops its own reference to the string.
      SetControlData(version, 0, kControlStaticTextCFStringTag, sizeof shown, &shown);
      CFRelease(text);
    }
  }
  // Reached only once the window exists, so a failed creation is tried again on the next
  // ShowPrefsWindow.
  gPrefsWindowOpen = true;
  return true;
}

// Every lookup is redone because the window may have been recreated since the last call; each slot
// is nulled first, so an ID missing from the nib leaves null rather than a control of a disposed
// window.
void UpdatePrefsControls() {
  for (int i = 0; i < 15; ++i) {
    ControlID id = {kPrefsControlSignature, 501 + i};
    gPrefsControls[i] = nullptr;
    GetControlByID(gPrefsWindow, &id, &gPrefsControls[i]);
  }
  for (int i = 0; i < 10; ++i) {
    const CheckBoxBit& box = kCheckBoxes[i];
    SetControlValue(gPrefsControls[i], (gPrefs[box.byte] & box.bit) ? 1 : 0);
  }
  // Inverted: with kPrefHideRecentItems (0x20) set in byte 1, the box shows off.
  SetControlValue(gPrefsControls[10], (gPrefs[kPrefsStyleByte] & kPrefHideRecentItems) ? 0 : 1);
  // The toolbar is shown unless kPrefPrefsToolbarHidden is set, without animation.
  ShowHideWindowToolbar(gPrefsWindow, !(gPrefs[kPrefsStyleByte] & kPrefPrefsToolbarHidden), false);
  UInt8 field = gPrefs[kPrefsStyleByte] & kPrefRecentCountMask;
  // All four are cleared before the matching one is set, so the group never shows two choices.
  for (int i = 0; i < 4; ++i) SetControlValue(gPrefsControls[11 + i], 0);
  for (int i = 0; i < 4; ++i) {
    if (kRadioButtons[i].field == field) SetControlValue(gPrefsControls[11 + i], 1);
  }
}

// A check box or radio button command: the record changes, the clicked control keeps the
// value its click gave it.
bool ApplySettingCommand(UInt32 command) {
  // XOR flips the bit to follow the click; for the inverted Recent Items box the bit also flips at
  // each click, so box and bit stay opposite.
  for (const CheckBoxBit& box : kCheckBoxes) {
    if (box.command == command) {
      gPrefs[box.byte] ^= box.bit;
      return true;
    }
  }
  for (int i = 0; i < 4; ++i) {
    if (kRadioButtons[i].command != command) continue;
    // Example: byte 1 of 0x19 and a click on 'Of%D' give (0x19 & ~0x18) | 0x00 = 0x01, the count
    // of 10 with the reserved bit kept.
    gPrefs[kPrefsStyleByte] =
        (gPrefs[kPrefsStyleByte] & ~kPrefRecentCountMask) | kRadioButtons[i].field;
    // The click has already turned the chosen button on; only the others are turned off here.
    for (int other = 0; other < 4; ++other) {
      if (other != i) SetControlValue(gPrefsControls[11 + other], 0);
    }
    return true;
  }
  return false;
}

OSStatus HandlePrefsCommand(EventRef event) {
  HICommand command;
  if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command,
                        nullptr, &command) != noErr) {
    return eventNotHandledErr;
  }
  // Every setting is saved at once; the save's error is not reported.
  if (ApplySettingCommand(command.commandID)) {
    SavePreferences();
    return noErr;
  }
  switch (command.commandID) {
    // Restore defaults: ShowPrefsWindow then rereads every control from the reset record.
    case 'dFUT':
      ResetPreferences();
      SavePreferences();
      ShowPrefsWindow();
      return noErr;
    case 'DfUT':
      ClearRecentItems();
      return noErr;
    case 'DFuT':
      OpenHomepage();
      return noErr;
    default:
      return eventNotHandledErr;
  }
}

// Command-W closes the window; any extra modifier, such as Shift, makes modifiers differ from
// cmdKey, and the key is then ignored.
void HandlePrefsKey(EventRef event) {
  char character = 0;
  if (GetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, nullptr, sizeof character,
                        nullptr, &character) != noErr ||
      character != 'w') {
    return;
  }
  UInt32 modifiers = 0;
  GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers, nullptr,
                    &modifiers);
  if (modifiers == cmdKey) CloseWindow(gPrefsWindow);
}

}  // namespace

// Both bundle pictures are registered before the window is made or refreshed, and this function's
// references are released afterwards, whether or not the window could be made.
void ShowPrefsWindow() {
  IconRef banner = nullptr;
  IconRef picture = nullptr;
  RegisterBundleIcon(128, 'iMGR', &banner);
  RegisterBundleIcon(131, 'imGR', &picture);
  // An open window is reused and only refreshed.
  if (gPrefsWindowOpen || CreatePrefsWindow()) {
    UpdatePrefsControls();
    SelectWindow(gPrefsWindow);
    ShowWindow(gPrefsWindow);
  }
  if (banner) ReleaseIconRef(banner);
  if (picture) ReleaseIconRef(picture);
}

// Key and window events return eventNotHandledErr, so the toolbox's standard handling still runs
// after this handler.
OSStatus PrefsWindowHandler(EventHandlerCallRef, EventRef event, void*) {
  switch (GetEventClass(event)) {
    case kEventClassCommand:
      return HandlePrefsCommand(event);
    case kEventClassKeyboard:
      HandlePrefsKey(event);
      return eventNotHandledErr;
    case kEventClassWindow:
      if (GetEventKind(event) == kEventWindowClosed) {
        // Cleared so that the next ShowPrefsWindow builds a new window instead of using the
        // disposed one.
        gPrefsWindowOpen = false;
        gPrefsWindow = nullptr;
      } else if (GetEventKind(event) == kEventWindowToolbarSwitchMode) {
        // The toolbar button flips the hidden bit, so the next UpdatePrefsControls shows or hides
        // the toolbar to match.
        gPrefs[kPrefsStyleByte] ^= kPrefPrefsToolbarHidden;
        SavePreferences();
      }
      return eventNotHandledErr;
    default:
      return eventNotHandledErr;
  }
}
