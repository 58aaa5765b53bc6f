// What the Finder made of a request, seen on the disk after the wait: the Finder sends no reply,
// so the installer looks for itself.
#include <string.h>

#include "installer/installer.h"

namespace {

// The catalog entry at `index` (1-based) in folder `dirID`, its name in `name`.
OSErr EntryAt(SInt16 vRefNum, SInt32 dirID, SInt16 index, Str255 name, CInfoPBRec* pb) {
  *pb = {};
  name[0] = 0;
  pb->hFileInfo.ioNamePtr = name;
  pb->hFileInfo.ioVRefNum = vRefNum;
  pb->hFileInfo.ioDirID = dirID;
  pb->hFileInfo.ioFDirIndex = index;
  return PBGetCatInfoSync(pb);
}

OSErr EntryNamed(SInt16 vRefNum, SInt32 dirID, ConstStr255Param name, CInfoPBRec* pb) {
  Str255 copy;
  memcpy(copy, name, name[0] + 1);
  *pb = {};
  pb->hFileInfo.ioNamePtr = copy;
  pb->hFileInfo.ioVRefNum = vRefNum;
  pb->hFileInfo.ioDirID = dirID;
  pb->hFileInfo.ioFDirIndex = 0;
  return PBGetCatInfoSync(pb);
}

Boolean IsFolder(const CInfoPBRec& pb) {
  return (pb.hFileInfo.ioFlAttrib & kioFlAttribDirMask) != 0;
}

// Whether every entry of the `original` tree has its like (kind, both forks' lengths) in the
// `copy` tree, folder by folder, to `depth` levels.
Boolean SameTree(SInt16 vRefNum, const CInfoPBRec& original, SInt16 copyVRefNum,
                 const CInfoPBRec& copy, int depth) {
  if (IsFolder(original) != IsFolder(copy) || depth <= 0) return false;
  if (!IsFolder(original)) {
    return original.hFileInfo.ioFlLgLen == copy.hFileInfo.ioFlLgLen &&
           original.hFileInfo.ioFlRLgLen == copy.hFileInfo.ioFlRLgLen;
  }
  if (original.dirInfo.ioDrNmFls != copy.dirInfo.ioDrNmFls) return false;
  for (SInt16 i = 1; i <= original.dirInfo.ioDrNmFls; ++i) {
    Str255 name;
    CInfoPBRec entry, copied;
    if (EntryAt(vRefNum, original.dirInfo.ioDrDirID, i, name, &entry) != noErr) return false;
    if (EntryNamed(copyVRefNum, copy.dirInfo.ioDrDirID, name, &copied) != noErr) return false;
    if (!SameTree(vRefNum, entry, copyVRefNum, copied, depth - 1)) return false;
  }
  return true;
}

constexpr int kDeepestBundle = 32;

}  // namespace

Boolean ItemExists(const FSSpec* item) {
  CInfoPBRec pb;
  return EntryNamed(item->vRefNum, item->parID, item->name, &pb) == noErr;
}

Boolean CopyIsWhole(const FSSpec* original, const FSSpec* copy) {
  CInfoPBRec from, to;
  if (EntryNamed(original->vRefNum, original->parID, original->name, &from) != noErr ||
      EntryNamed(copy->vRefNum, copy->parID, copy->name, &to) != noErr) {
    return false;
  }
  return SameTree(original->vRefNum, from, copy->vRefNum, to, kDeepestBundle);
}
