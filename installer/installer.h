// The installer: its application shell and its install engine, sharing these globals, each
// living for the whole run.
#pragma once

#include <AEDataModel.h>
#include <CarbonEventLoop.h>
#include <CarbonEvents.h>
#include <Controls.h>
#include <Files.h>
#include <IconServices.h>
#include <MacWindows.h>

// Command IDs carried by the menu items and buttons of the interface file.
enum : UInt32 {
  kCommandAbout = 'ABOT',
  kCommandCloseAbout = 'cLos',
  kCommandInstall = 'INST',
  kCommandUninstall = 'UNIN',
  kCommandSelectComponent = 'PAK1',
  kCommandQuit = 'QUIT',
};

enum : OSType { kInstallerSignature = 'QVr1' };

// The failure windows' second line ('QVr1', 21): what failed, filled by ShowFailure.
enum : SInt32 { kFailureDetailID = 21 };

// The step an install or removal failed at.
enum InstallFailure {
  kFailureLibrary,           // "Library" missing or unreadable
  kFailureTargetNotFolder,   // "Contextual Menu Items" is no folder
  kFailureTargetNotCreated,  // "Contextual Menu Items" could not be made
  kFailureComponent,         // the bundle is not beside the Installer, or not chosen
  kFailureFinder,            // no Finder runs and none could be started
  kFailureOldCopyStays,      // the installed copy did not go to the Trash
  kFailureCopy,              // the new copy did not arrive whole
  kFailureCopyOldCopyBack,   // the same, and the old copy was put back
};

extern WindowRef gMoveWindow;     // main window, "MoveWindow"
extern WindowRef gAboutWindow;    // About box, "AboutBox"
extern WindowRef gFinishWindow;   // after an install, "FinishWindow"
extern WindowRef gUninstallWin;   // after an uninstall, "UninstallWin"
extern WindowRef gAlertWindow;    // an install failed, "AlertWindow"
extern WindowRef gUninstallWarn;  // an uninstall failed, "UninstallWarn"
extern ControlRef gCheck;         // the component's check box ('QVr1', 1)
extern ControlRef gTextField;     // the component's name ('QVr1', 11)
extern ControlRef gIcon;          // the component's 16 x 16 icon
extern EventLoopTimerRef gTimer;  // calls TimerProc
extern UInt32 gTick;              // tick count at the start of a wait
extern Boolean gResultShown;      // a result or failure window was presented: the run is over

// The application shell.
OSErr ImportResourcesIcon(SInt16 resID, OSType iconType, IconRef* icon);
void EnableMenuBar(Boolean enable);
void PresentWindow(WindowRef window);
void ShowAlertWindow(Boolean install);
// Fills the failure window's second line with the step and the folder (may be null), then
// presents the window as ShowAlertWindow does.
void ShowFailure(Boolean install, InstallFailure failure, const FSSpec* folder);
OSStatus MainEventHandler(EventHandlerCallRef handler, EventRef event, void* userData);
// Start-up up to, not including, running the event loop.
void StartInstaller();

// The install engine.
OSErr SearchInstallSourceItem(ConstStr255Param name, FSSpec* spec);
void TimerProc(EventLoopTimerRef timer, void* userData);
OSErr InstallSubEngine(AEDescList* copyList, AEDescList* deleteList, const FSSpec* target,
                       ConstStr255Param name, SInt32 targetDirID);
void InstallEngine(Boolean install);
void WaitTicks();
// What is on the disk after a request.
Boolean ItemExists(const FSSpec* item);
// Whether `copy` holds what `original` holds: the same names, kinds and fork lengths throughout.
Boolean CopyIsWhole(const FSSpec* original, const FSSpec* copy);
