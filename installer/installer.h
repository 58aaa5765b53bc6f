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

// The application shell.
OSErr ImportResourcesIcon(SInt16 resID, OSType iconType, IconRef* icon);
void EnableMenuBar(Boolean enable);
void PresentWindow(WindowRef window);
void ShowAlertWindow(Boolean install);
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
