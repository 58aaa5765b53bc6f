#include "plugin/prefs/preferences.h"

#include <Files.h>
#include <MacErrors.h>
#include <MacMemory.h>
#include <PascalStrings.h>
#include <Resources.h>

PrefsRecord gPrefs;

namespace {

constexpr tb::PStr kPrefsFileName("Vantorel Preferences");
constexpr OSType kPrefsCreator = 'QVRL';
constexpr OSType kPrefsType = 'pref';
constexpr ResType kPrefsResType = 'pref';
constexpr SInt16 kPrefsResID = 1;

// The FSSpec of the preferences file; fnfErr (with a usable spec) when it does not exist yet.
OSErr PreferencesFileSpec(FSSpec* spec) {
  SInt16 vRefNum;
  SInt32 dirID;
  OSErr err =
      FindFolder(kOnSystemDisk, kPreferencesFolderType, kDontCreateFolder, &vRefNum, &dirID);
  if (err != noErr) return err;
  return FSMakeFSSpec(vRefNum, dirID, kPrefsFileName, spec);
}

}  // namespace

void ResetPreferences() {
  gPrefs[kPrefsMenuByte] = kPrefMenuDefaults;
  gPrefs[kPrefsStyleByte] &= kPrefStyleReserved;
}

void LoadPreferences() {
  ResetPreferences();

  FSSpec spec;
  if (PreferencesFileSpec(&spec) != noErr) return;

  SInt16 file = FSpOpenResFile(&spec, fsRdPerm);
  if (ResError() != noErr) return;

  // Only this file is asked: a host's own open resource files may carry a 'pref' 1 of theirs.
  UseResFile(file);
  if (Count1Resources(kPrefsResType) > 0) {
    Handle pref = Get1Resource(kPrefsResType, kPrefsResID);
    // A shorter resource is never written by us; use what it has rather than read past it.
    if (pref) {
      Size size = GetHandleSize(pref);
      HLock(pref);
      BlockMoveData(*pref, gPrefs, size < Size{sizeof gPrefs} ? size : Size{sizeof gPrefs});
      HUnlock(pref);
    }
  }
  CloseResFile(file);
}

namespace {

// Empties the damaged resource fork and gives it a fresh map; the data fork, which may hold
// another program's bytes, is left as it is.
SInt16 ReplaceDamagedFork(const FSSpec* spec) {
  SInt16 fork = 0;
  if (FSpOpenRF(spec, fsRdWrPerm, &fork) != noErr) return -1;  // ResError still tells why
  OSErr err = SetEOF(fork, 0);
  FSClose(fork);
  if (err != noErr) return -1;
  FSpCreateResFile(spec, kPrefsCreator, kPrefsType, smSystemScript);
  return FSpOpenResFile(spec, fsRdWrPerm);
}

}  // namespace

OSErr SavePreferences() {
  FSSpec spec;
  OSErr err = PreferencesFileSpec(&spec);
  if (err == fnfErr) err = FSpCreate(&spec, kPrefsCreator, kPrefsType, smSystemScript);
  if (err != noErr) return err;

  FSpCreateResFile(&spec, kPrefsCreator, kPrefsType,
                   smSystemScript);  // fails harmlessly if present

  SInt16 file = FSpOpenResFile(&spec, fsRdWrPerm);
  err = ResError();
  if (err == mapReadErr) {
    // A damaged resource fork can never take the record: a fresh one replaces it, or every
    // later save would fail too.
    file = ReplaceDamagedFork(&spec);
    err = ResError();
  }
  if (err != noErr) {
    if (file != -1) CloseResFile(file);
    return err;
  }

  UseResFile(file);
  if (Handle old = Get1Resource(kPrefsResType, kPrefsResID)) {
    RemoveResource(old);
    err = ResError();
    if (err != noErr) {
      // The file still owns the record (protected, or a read-only map): it stays, alone.
      CloseResFile(file);
      return err;
    }
    DisposeHandle(old);
  }

  Handle pref = NewHandle(sizeof gPrefs);
  err = pref ? noErr : memFullErr;
  if (pref) {
    HLock(pref);
    BlockMoveData(gPrefs, *pref, sizeof gPrefs);
    HUnlock(pref);
    AddResource(pref, kPrefsResType, kPrefsResID, tb::PStr(""));
    err = ResError();
    if (err != noErr) DisposeHandle(pref);
  }
  // The file is written here, whole: a failure leaves the old file as it was.
  CloseResFile(file);
  OSErr closed = ResError();
  return err != noErr ? err : closed;
}
