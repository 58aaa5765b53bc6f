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

// The directory ID of the folder named by `spec`; dirNFErr when a file stands there.
OSErr FolderID(const FSSpec* spec, SInt32* dirID) {
  CInfoPBRec pb = {};
  Str255 name;
  for (int i = 0; i <= spec->name[0]; ++i) name[i] = spec->name[i];
  pb.dirInfo.ioNamePtr = name;
  pb.dirInfo.ioVRefNum = spec->vRefNum;
  pb.dirInfo.ioDrDirID = spec->parID;
  pb.dirInfo.ioFDirIndex = 0;
  OSErr err = PBGetCatInfoSync(&pb);
  if (err != noErr) return err;
  if (!(pb.dirInfo.ioFlAttrib & kioFlAttribDirMask)) return dirNFErr;
  *dirID = pb.dirInfo.ioDrDirID;
  return noErr;
}

// The target folder, created when it is missing. On failure, `failure` says which step failed
// and `folder` the folder it failed on.
OSErr FindTargetFolder(FSSpec* target, SInt32* targetDirID, InstallFailure* failure,
                       FSSpec* folder) {
  *failure = kFailureLibrary;
  SInt16 vRefNum = 0;
  SInt32 usersDirID = 0;
  OSErr err = FindFolder(kOnSystemDisk, kUsersFolderType, kDontCreateFolder, &vRefNum, &usersDirID);
  if (err != noErr) return err;
  FSSpec users;
  err = FSMakeFSSpec(vRefNum, usersDirID, kNoName, &users);
  if (err != noErr) return err;
  FSSpec library;
  err = FSMakeFSSpec(users.vRefNum, users.parID, kLibraryName, &library);
  *folder = library;
  if (err != noErr) return err;
  SInt32 libraryDirID = 0;
  err = FolderID(&library, &libraryDirID);
  if (err != noErr) return err;
  err = FSMakeFSSpec(library.vRefNum, libraryDirID, kTargetName, target);
  if (err == noErr) {
    *failure = kFailureTargetNotFolder;
    *folder = *target;
    return FolderID(target, targetDirID);
  }
  *failure = kFailureTargetNotCreated;
  if (err != fnfErr) return err;
  return FSpDirCreate(target, smSystemScript, targetDirID);
}

// Sends a request about one item and waits, as for the others.
void RequestFor(void (*send)(const AEDescList*), const FSSpec* item) {
  AEDescList items = {typeNull, nullptr};
  if (AECreateList(nullptr, 0, false, &items) != noErr) return;
  if (AEPutPtr(&items, 0, typeFSS, item, sizeof *item) == noErr) {
    send(&items);
    WaitTicks();
  }
  AEDisposeDesc(&items);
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

// Carries out the requests the lists hold and presents the outcome seen on the disk.
void RunRequests(Boolean install, AEDescList* copyList, AEDescList* deleteList,
                 const FSSpec* target, SInt32 targetDirID) {
  long deleteCount = 0;
  AECountItems(deleteList, &deleteCount);
  // Requests to a Finder that is not running would go nowhere: start it first.
  ProcessSerialNumber finder;
  if ((install || deleteCount > 0) && !FindFinderProcess(&finder) &&
      LaunchFinderService() != noErr) {
    ShowFailure(install, kFailureFinder, nullptr);
    return;
  }
  FSSpec installed;
  FSMakeFSSpec(target->vRefNum, targetDirID, kComponentName, &installed);
  if (deleteCount > 0) {
    DeleteWithFinder(deleteList);
    WaitTicks();
    if (ItemExists(&installed)) {
      ShowFailure(install, kFailureOldCopyStays, target);
      return;
    }
  }
  if (!install) {
    PresentWindow(gUninstallWin);
    return;
  }
  CopyWithFinder(copyList, target);
  WaitTicks();
  FSSpec source;
  if (SearchInstallSourceItem(kComponentName, &source) == noErr &&
      CopyIsWhole(&source, &installed)) {
    PresentWindow(gFinishWindow);
    return;
  }
  // A copy that is there but not whole is no use to anyone: it goes, and the old one comes back.
  if (ItemExists(&installed)) RequestFor(DeleteWithFinder, &installed);
  if (deleteCount > 0 && !ItemExists(&installed)) {
    // The old copy went to the Trash for the new one: the person keeps a working plug-in.
    RequestFor(PutAwayWithFinder, &installed);
    if (ItemExists(&installed)) {
      ShowFailure(install, kFailureCopyOldCopyBack, target);
      return;
    }
  }
  ShowFailure(install, kFailureCopy, target);
}

void InstallEngine(Boolean install) {
  FSSpec target;
  SInt32 targetDirID = 0;
  InstallFailure failure;
  FSSpec folder;
  if (FindTargetFolder(&target, &targetDirID, &failure, &folder) != noErr) {
    ShowFailure(install, failure, &folder);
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
    ShowFailure(install, kFailureComponent, nullptr);
  } else {
    RunRequests(install, &copyList, &deleteList, &target, targetDirID);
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
