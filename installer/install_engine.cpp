// The install engine: finds the plug-in bundle beside the installer application, keeps the
// component row active while it is there, and has the Finder delete an installed copy and copy
// the bundle into "Contextual Menu Items".
#include <time.h>

#include <Events.h>
#include <PascalStrings.h>
#include <Processes.h>

#include "finder/finder_requests.h"
#include "installer/installer.h"

namespace {

constexpr tb::PStr kInstallerName("Installer");
constexpr tb::PStr kComponentName("Vantorel.plugin");
constexpr tb::PStr kLibraryName("Library");
constexpr tb::PStr kTargetName("Contextual Menu Items");
constexpr tb::PStr kNoName("");

constexpr UInt32 kWaitTicks = 100;

// The directory ID of the folder named by `spec`.
OSErr FolderID(const FSSpec* spec, SInt32* dirID) {
  CInfoPBRec pb = {};
  Str255 name;
  for (int i = 0; i <= spec->name[0]; ++i) name[i] = spec->name[i];
  pb.dirInfo.ioNamePtr = name;
  pb.dirInfo.ioVRefNum = spec->vRefNum;
  pb.dirInfo.ioDrDirID = spec->parID;
  pb.dirInfo.ioFDirIndex = 0;
  OSErr err = PBGetCatInfoSync(&pb);
  if (err == noErr) *dirID = pb.dirInfo.ioDrDirID;
  return err;
}

// The target folder, created when it is missing.
OSErr FindTargetFolder(FSSpec* target, SInt32* targetDirID) {
  SInt16 vRefNum = 0;
  SInt32 usersDirID = 0;
  OSErr err = FindFolder(kOnSystemDisk, kUsersFolderType, kDontCreateFolder, &vRefNum, &usersDirID);
  if (err != noErr) return err;
  FSSpec users;
  err = FSMakeFSSpec(vRefNum, usersDirID, kNoName, &users);
  if (err != noErr) return err;
  FSSpec library;
  err = FSMakeFSSpec(users.vRefNum, users.parID, kLibraryName, &library);
  if (err != noErr) return err;
  SInt32 libraryDirID = 0;
  err = FolderID(&library, &libraryDirID);
  if (err != noErr) return err;
  err = FSMakeFSSpec(library.vRefNum, libraryDirID, kTargetName, target);
  if (err == noErr) return FolderID(target, targetDirID);
  if (err != fnfErr) return err;
  return FSpDirCreate(target, smSystemScript, targetDirID);
}

}  // namespace

OSErr SearchInstallSourceItem(ConstStr255Param name, FSSpec* spec) {
  FSSpec installer;
  if (FSMakeFSSpec(0, 0, kInstallerName, &installer) != noErr) return fnfErr;
  SInt16 vRefNum = installer.vRefNum;
  SInt32 dirID = installer.parID;
  // From the executable's folder up three: MacOS, Contents, the bundle, to the folder holding it.
  for (int level = 0; level < 3; ++level) {
    CInfoPBRec pb = {};
    Str255 folderName = {0};
    pb.dirInfo.ioNamePtr = folderName;
    pb.dirInfo.ioVRefNum = vRefNum;
    pb.dirInfo.ioDrDirID = dirID;
    pb.dirInfo.ioFDirIndex = -1;
    if (PBGetCatInfoSync(&pb) != noErr) return fnfErr;
    dirID = pb.dirInfo.ioDrParID;
  }
  return FSMakeFSSpec(vRefNum, dirID, name, spec);
}

// Only the check box's active state is looked at; its value is the user's.
void TimerProc(EventLoopTimerRef timer, void* userData) {
  FSSpec spec;
  Boolean found = SearchInstallSourceItem(kComponentName, &spec) == noErr;
  if (found && !IsControlActive(gCheck)) {
    ActivateControl(gCheck);
    ActivateControl(gIcon);
    ActivateControl(gTextField);
  } else if (!found && IsControlActive(gCheck)) {
    DeactivateControl(gCheck);
    DeactivateControl(gIcon);
    DeactivateControl(gTextField);
  }
}

OSErr InstallSubEngine(AEDescList* copyList, AEDescList* deleteList, const FSSpec* target,
                       ConstStr255Param name, SInt32 targetDirID) {
  FSSpec source;
  if (SearchInstallSourceItem(name, &source) != noErr) return fnfErr;
  if (!IsControlActive(gCheck) || GetControlValue(gCheck) != 1) return fnfErr;
  OSErr err = AEPutPtr(copyList, 0, typeFSS, &source, sizeof source);
  if (err != noErr) return err;
  FSSpec installed;
  if (FSMakeFSSpec(target->vRefNum, targetDirID, name, &installed) == noErr) {
    err = AEPutPtr(deleteList, 0, typeFSS, &installed, sizeof installed);
  }
  return err;
}

void InstallEngine(Boolean install) {
  FSSpec target;
  SInt32 targetDirID = 0;
  if (FindTargetFolder(&target, &targetDirID) != noErr) {
    ShowAlertWindow(install);
    return;
  }
  AEDescList copyList = {typeNull, nullptr};
  AEDescList deleteList = {typeNull, nullptr};
  AEDesc targetDesc = {typeNull, nullptr};
  OSErr err = AECreateList(nullptr, 0, false, &copyList);
  if (err == noErr) err = AECreateList(nullptr, 0, false, &deleteList);
  if (err == noErr) {
    err = InstallSubEngine(&copyList, &deleteList, &target, kComponentName, targetDirID);
  }
  if (err == noErr) err = AECreateDesc(typeFSS, &target, sizeof target, &targetDesc);
  if (err != noErr) {
    ShowAlertWindow(install);
  } else {
    long deleteCount = 0;
    AECountItems(&deleteList, &deleteCount);
    // Requests to a Finder that is not running would go nowhere: start it first.
    ProcessSerialNumber finder;
    if ((install || deleteCount > 0) && !FindFinderProcess(&finder)) LaunchFinderService();
    if (deleteCount > 0) {
      DeleteWithFinder(&deleteList);
      WaitTicks();
    }
    if (install) {
      CopyWithFinder(&copyList, &target);
      WaitTicks();
      PresentWindow(gFinishWindow);
    } else {
      PresentWindow(gUninstallWin);
    }
  }
  AEDisposeDesc(&targetDesc);
  AEDisposeDesc(&deleteList);
  AEDisposeDesc(&copyList);
}

// Sleeps out the wait rather than spinning; no events are handled meanwhile.
void WaitTicks() {
  gTick = TickCount();
  while (TickCount() - gTick < kWaitTicks) {
    timespec nap = {0, 10 * 1000 * 1000};
    nanosleep(&nap, nullptr);
  }
}
