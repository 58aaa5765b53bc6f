// The installer application: start-up, windows, menu state and command dispatch.
#include <CFBundle.h>
#include <CFString.h>
#include <IBCarbonRuntime.h>
#include <MacMemory.h>
#include <Menus.h>
#include <Resources.h>

#include "installer/installer.h"

// Starts and runs the Carbon installer. StartInstaller loads the menu bar and windows from the
// "main" nib, installs one command handler, and adds banner and icon controls to the move and
// About windows. It then primes the component row with TimerProc and repeats it on a timer.
// MainEventHandler dispatches menu and button commands. PresentWindow shows a window with the menu
// bar disabled. Once any window other than About is shown, gResultShown stops further installs and
// keeps the bar disabled. The window and control globals are shared with the other installer
// files.
WindowRef gMoveWindow = nullptr;
WindowRef gAboutWindow = nullptr;
WindowRef gFinishWindow = nullptr;
WindowRef gUninstallWin = nullptr;
WindowRef gAlertWindow = nullptr;
WindowRef gUninstallWarn = nullptr;
// Looked up by ID in the move window once StartInstaller has created it.
ControlRef gCheck = nullptr;
ControlRef gTextField = nullptr;
ControlRef gIcon = nullptr;
EventLoopTimerRef gTimer = nullptr;
UInt32 gTick = 0;
// Set by PresentWindow for every window but About, and never cleared.
Boolean gResultShown = false;

OSErr ImportResourcesIcon(SInt16 resID, OSType iconType, IconRef* icon) {
  // An absent resource returns ResError when it is set, else resNotFound.
  Handle family = GetResource('icns', resID);
  if (!family) return ResError() != noErr ? ResError() : OSErr{resNotFound};
  // Detached so the handle belongs to this function and can be disposed after registering. It
  // stays locked while the Icon Services call reads it.
  DetachResource(family);
  HLock(family);
  OSErr err = RegisterIconRefFromIconFamily(kInstallerSignature, iconType,
                                            reinterpret_cast<IconFamilyHandle>(family), icon);
  HUnlock(family);
  DisposeHandle(family);
  return err;
}

// Enables or disables, in the menu bar, the About item and the whole menus holding Install and
// the component's Select item.
void EnableMenuBar(Boolean enable) {
  MenuRef menu;
  MenuItemIndex item;
  if (GetIndMenuItemWithCommandID(nullptr, kCommandAbout, 1, &menu, &item) == noErr) {
    if (enable) {
      EnableMenuItem(menu, item);
    } else {
      DisableMenuItem(menu, item);
    }
  }
  for (MenuCommand command : {kCommandInstall, kCommandSelectComponent}) {
    if (GetIndMenuItemWithCommandID(nullptr, command, 1, &menu, &item) != noErr) continue;
    if (enable) {
      // Index 0 stands for the menu itself, so the whole menu holding the command is disabled or
      // enabled.
      EnableMenuItem(menu, 0);
    } else {
      DisableMenuItem(menu, 0);
    }
  }
}

void PresentWindow(WindowRef window) {
  // Setting this first means Install and Uninstall are refused even while the About box is the
  // only other window.
  if (window != gAboutWindow) gResultShown = true;
  SelectWindow(window);
  EnableMenuBar(false);
  ShowWindow(window);
}

void ShowAlertWindow(Boolean install) {
  PresentWindow(install ? gAlertWindow : gUninstallWarn);
}

// Every command also goes on to the standard handlers, handled here or not.
OSStatus MainEventHandler(EventHandlerCallRef handler, EventRef event, void* userData) {
  if (GetEventClass(event) != kEventClassCommand) return eventNotHandledErr;
  HICommand command;
  if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command,
                        nullptr, &command) != noErr) {
    return eventNotHandledErr;
  }
  switch (command.commandID) {
    case kCommandAbout:
      PresentWindow(gAboutWindow);
      break;
    case kCommandCloseAbout:
      HideWindow(gAboutWindow);
      // Re-enables the menu bar only when no result window took over meanwhile.
      if (!gResultShown) EnableMenuBar(true);
      break;
    // One run: once a result is shown, the main window's buttons start nothing more.
    case kCommandInstall:
      if (!gResultShown) InstallEngine(true);
      break;
    case kCommandUninstall:
      if (!gResultShown) InstallEngine(false);
      break;
    case kCommandSelectComponent:
      // Selecting the component only ticks the check box in the move window; nothing is installed
      // until Install.
      SetControlValue(gCheck, 1);
      break;
    case kCommandQuit:
      QuitApplicationEventLoop();
      break;
    default:
      break;
  }
  return eventNotHandledErr;
}

static WindowRef WindowNamed(IBNibRef nib, CFStringRef name) {
  WindowRef window = nullptr;
  // On failure the window stays null.
  CreateWindowFromNib(nib, name, &window);
  return window;
}

void StartInstaller() {
  IBNibRef nib = nullptr;
  CreateNibReference(CFSTR("main"), &nib);
  SetMenuBarFromNib(nib, CFSTR("MainMenu"));
  gAboutWindow = WindowNamed(nib, CFSTR("AboutBox"));
  gMoveWindow = WindowNamed(nib, CFSTR("MoveWindow"));
  gFinishWindow = WindowNamed(nib, CFSTR("FinishWindow"));
  gAlertWindow = WindowNamed(nib, CFSTR("AlertWindow"));
  gUninstallWin = WindowNamed(nib, CFSTR("UninstallWin"));
  gUninstallWarn = WindowNamed(nib, CFSTR("UninstallWarn"));
  DisposeNibReference(nib);

  // Only command processing reaches MainEventHandler; other command events go straight to the
  // standard handlers.
  EventTypeSpec commands = {kEventClassCommand, kEventCommandProcess};
  InstallEventHandler(GetApplicationEventTarget(), NewEventHandlerUPP(MainEventHandler), 1,
                      &commands, nullptr, nullptr);

  ControlID checkID = {kInstallerSignature, 1};
  ControlID nameID = {kInstallerSignature, 11};
  GetControlByID(gMoveWindow, &checkID, &gCheck);
  GetControlByID(gMoveWindow, &nameID, &gTextField);

  ControlButtonContentInfo banner;
  banner.contentType = kControlContentPictHandle;
  banner.u.picture = GetResource('PICT', 128);
  // Rect order is top, left, bottom, right: a banner 49 pixels high and 490 wide at the top of the
  // move window.
  Rect bannerBounds = {9, 0, 58, 490};
  ControlRef bannerControl = nullptr;
  CreatePictureControl(gMoveWindow, &bannerBounds, &banner, true, &bannerControl);

  // The content record is packed: the icon is stored through an aligned local.
  IconRef componentIcon = nullptr;
  ImportResourcesIcon(2, 'cMD%', &componentIcon);
  ControlButtonContentInfo icon;
  icon.contentType = kControlContentIconRef;
  icon.u.iconRef = componentIcon;
  // A 16 by 16 icon.
  Rect iconBounds = {138, 171, 154, 187};
  CreateIconControl(gMoveWindow, &iconBounds, &icon, true, &gIcon);

  IconRef aboutIconRef = nullptr;
  ImportResourcesIcon(1, 'aBT%', &aboutIconRef);
  ControlButtonContentInfo aboutIcon;
  aboutIcon.contentType = kControlContentIconRef;
  aboutIcon.u.iconRef = aboutIconRef;
  // A 128 by 128 icon.
  Rect aboutBounds = {40, 77, 168, 205};
  ControlRef aboutControl = nullptr;
  CreateIconControl(gAboutWindow, &aboutBounds, &aboutIcon, true, &aboutControl);

  // The component row starts in the state the bundle's presence gives it.
  TimerProc(nullptr, nullptr);
  ShowWindow(gMoveWindow);
  // The delay is 0 and the interval is 3 seconds, so the timer fires at once and then every 3
  // seconds.
  InstallEventLoopTimer(GetCurrentEventLoop(), 0, 3, NewEventLoopTimerUPP(TimerProc), nullptr,
                        &gTimer);
}
