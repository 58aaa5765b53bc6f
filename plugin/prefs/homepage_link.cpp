#include "plugin/prefs/homepage_link.h"

#include <cstring>

#include <Files.h>
#include <MacErrors.h>
#include <MacMemory.h>
#include <PascalStrings.h>
#include <Resources.h>
#include "finder/finder_requests.h"

namespace {

constexpr tb::PStr kHomepageFileName("Vantorel Homepage");
constexpr tb::PStr kHomepageTempName("Vantorel Homepage (new)");
constexpr char kHomepageURL[] = "https://www.quobrin.com/vantorel/";
constexpr OSType kLinkType = 'ilht';
constexpr OSType kLinkCreator = 'MACS';
constexpr Size kDragSize = 48;

void PutBE16(UInt8* at, UInt16 value) {
  at[0] = UInt8(value >> 8);
  at[1] = UInt8(value);
}
void PutBE32(UInt8* at, UInt32 value) {
  PutBE16(at, UInt16(value >> 16));
  PutBE16(at + 2, UInt16(value));
}

// The table naming the file's two data resources.
Handle NewDragData() {
  Handle drag = NewHandleClear(kDragSize);
  if (!drag) return nullptr;
  HLock(drag);
  UInt8* bytes = reinterpret_cast<UInt8*>(*drag);
  PutBE32(bytes + 0, 1);
  PutBE32(bytes + 12, 2);
  PutBE32(bytes + 16, 'TEXT');
  PutBE16(bytes + 22, 256);
  PutBE32(bytes + 32, 'url ');
  PutBE16(bytes + 38, 256);
  HUnlock(drag);
  return drag;
}

Handle NewURLData() {
  Size length = Size(sizeof kHomepageURL - 1);
  Handle url = NewHandleClear(length);
  if (!url) return nullptr;
  HLock(url);
  std::memcpy(*url, kHomepageURL, size_t(length));
  HUnlock(url);
  return url;
}

// Writes the link file's resources into `spec` (a new file).
OSErr WriteHomepageFile(const FSSpec* spec) {
  Handle drag = NewDragData();
  Handle url = NewURLData();

  FSpCreateResFile(spec, kLinkCreator, kLinkType, smSystemScript);
  OSErr err = ResError();
  SInt16 file = err == noErr && drag && url ? FSpOpenResFile(spec, fsRdWrPerm) : -1;
  if (err == noErr) err = drag && url ? ResError() : OSErr{memFullErr};
  if (file == -1 || err != noErr) {
    if (file != -1) CloseResFile(file);
    if (drag) DisposeHandle(drag);
    if (url) DisposeHandle(url);
    return err != noErr ? err : OSErr{resFNotFound};
  }

  SInt16 saved = CurResFile();
  UseResFile(file);
  AddResource(drag, 'drag', 128, tb::PStr(""));
  err = ResError();
  if (err != noErr) DisposeHandle(drag);
  AddResource(url, 'TEXT', 256, tb::PStr(""));
  if (OSErr added = ResError(); added != noErr) {
    if (err == noErr) err = added;
    DisposeHandle(url);
    url = nullptr;
  }
  UpdateResFile(file);
  if (err == noErr) err = ResError();
  // Detached after the first write, the same bytes go in again under the second type.
  if (url) {
    DetachResource(url);
    AddResource(url, 'url ', 256, tb::PStr(""));
    if (OSErr added = ResError(); added != noErr) {
      if (err == noErr) err = added;
      DisposeHandle(url);
    }
  }
  CloseResFile(file);
  if (err == noErr) err = ResError();
  UseResFile(saved);
  return err;
}

// The file is made whole under a name of its own and only then takes its name, so the link
// the Finder opens is never one cut short by a failed write.
OSErr CreateHomepageFile(const FSSpec* spec) {
  FSSpec temp;
  OSErr err = FSMakeFSSpec(spec->vRefNum, spec->parID, kHomepageTempName, &temp);
  if (err == noErr) err = FSpDelete(&temp);  // left behind by a creation cut short
  if (err != noErr && err != fnfErr) return err;
  err = WriteHomepageFile(&temp);
  if (err != noErr) {
    FSpDelete(&temp);
    return err;
  }
  err = FSpRename(&temp, spec->name);
  if (err == noErr) return noErr;
  FSpDelete(&temp);
  return err == dupFNErr ? OSErr{noErr} : err;  // made meanwhile elsewhere: that one is opened
}

}  // namespace

void OpenHomepage() {
  SInt16 vRefNum;
  SInt32 dirID;
  if (FindFolder(kOnSystemDisk, kPreferencesFolderType, kDontCreateFolder, &vRefNum, &dirID) !=
      noErr) {
    return;
  }
  FSSpec spec;
  OSErr err = FSMakeFSSpec(vRefNum, dirID, kHomepageFileName, &spec);
  if (err == fnfErr) err = CreateHomepageFile(&spec);
  if (err != noErr) return;
  OpenWithFinder(&spec);
}
