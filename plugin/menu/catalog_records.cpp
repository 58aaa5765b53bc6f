/*
 * Reads catalog records with PBGetCatInfoSync, either by name within a folder or by position
 * within one. GetItemRecord looks up an FSSpec's item by name, and ReadFolderInfo uses it to get a
 * folder's directory ID and a capped entry count. ReadFolderEntry then walks that count from 1.
 * FolderEntriesReadable asks for the first entry, which tells an empty folder from one that cannot
 * be read.
 */
#include "plugin/menu/catalog_records.h"

#include <MacErrors.h>
#include <MacMemory.h>

OSErr GetCatalogRecord(SInt16 vRefNum, SInt32 dirID, ConstStr255Param name, Str255 nameBuffer,
                       CInfoPBRec* pb) {
  // The record points at the caller's copy, which is the length byte plus name[0] bytes; a
  // 5-character name copies 6 bytes.
  BlockMoveData(name, nameBuffer, name[0] + 1);
  *pb = {};
  pb->hFileInfo.ioNamePtr = nameBuffer;
  pb->hFileInfo.ioVRefNum = vRefNum;
  pb->hFileInfo.ioDirID = dirID;
  // Index 0 makes the call look the item up by ioNamePtr instead of by position.
  pb->hFileInfo.ioFDirIndex = 0;
  return PBGetCatInfoSync(pb);
}

OSErr GetItemRecord(const FSSpec* item, Str255 nameBuffer, CInfoPBRec* pb) {
  Str255 name = {};
  BlockMoveData(item->name, name, sizeof item->name);
  if (name[0] > sizeof item->name - 1) name[0] = 0;  // damaged: no name rather than a misread
  return GetCatalogRecord(item->vRefNum, item->parID, name, nameBuffer, pb);
}

Boolean ReadFolderInfo(const FSSpec* folder, SInt32* folderID, UInt32* entries) {
  Str255 name;
  CInfoPBRec pb;
  // A file's record would be read as a folder's, with a meaningless entry count.
  if (GetItemRecord(folder, name, &pb) != noErr || !(pb.dirInfo.ioFlAttrib & kioFlAttribDirMask)) {
    return false;
  }
  *folderID = pb.dirInfo.ioDrDirID;
  // ioFDirIndex is signed 16-bit: an index past 32,767 would wrap to the folder itself.
  UInt16 count = pb.dirInfo.ioDrNmFls;
  *entries = count < 0x7FFF ? count : 0x7FFF;
  return true;
}

Boolean ReadFolderEntry(SInt16 vRefNum, SInt32 folderID, UInt32 index, StringPtr name,
                        CInfoPBRec* entry) {
  *entry = {};
  entry->hFileInfo.ioNamePtr = name;
  entry->hFileInfo.ioVRefNum = vRefNum;
  entry->hFileInfo.ioDirID = folderID;
  // The cap in ReadFolderInfo keeps every index from 1 to entries positive after this cast.
  entry->hFileInfo.ioFDirIndex = static_cast<SInt16>(index);
  return PBGetCatInfoSync(entry) == noErr;
}

Boolean FolderEntriesReadable(SInt16 vRefNum, SInt32 folderID) {
  Str255 name;
  CInfoPBRec entry = {};
  entry.hFileInfo.ioNamePtr = name;
  entry.hFileInfo.ioVRefNum = vRefNum;
  entry.hFileInfo.ioDirID = folderID;
  entry.hFileInfo.ioFDirIndex = 1;
  OSErr err = PBGetCatInfoSync(&entry);
  return err == noErr || err == fnfErr;
}
