// Catalog information: FSGetCatalogInfo, PBGetCatInfoSync and their setters.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <PascalStrings.h>
#include "toolbox/core/text.h"
#include "toolbox/core/time.h"
#include "toolbox/files/catalog.h"
#include "toolbox/files/guard.h"
#include "toolbox/files/item_ops.h"
#include "toolbox/files/names.h"
#include "toolbox/files/recent_nodes.h"
#include "toolbox/files/snapshot.h"

using namespace tb::files;

namespace {

// Only whole seconds reach the toolbox date: tv_nsec is dropped.
UInt32 MacDate(const timespec& t) {
  return tb::MacSecondsFromUnix(t.tv_sec);
}

// Sizes past what a signed 32-bit field holds report as INT32_MAX: a 5 GB file gives 2147483647, a
// 100-byte file gives 100.
SInt32 Clamp32(uint64_t v) {
  return static_cast<SInt32>(std::min<uint64_t>(v, INT32_MAX));
}

// The facts of one item a parameter block reports.
struct Facts {
  const struct stat* st;
  timespec birth;
  uint32_t id;
  uint32_t parentId;
  const SidecarSummary* meta;
  // Entries counted in a folder; 0 for a file.
  uint32_t valence;
  bool mountPoint;
};

// A regular file is locked when no one has a write bit (mode 0444 is locked, 0644 is not); folders
// and other items take the flag from the sidecar.
bool LockedFrom(const struct stat& st, const SidecarSummary& meta) {
  return S_ISREG(st.st_mode) ? (st.st_mode & 0222) == 0 : meta.locked;
}

// Writes the fields common to files and folders, then either the dirInfo or the hFileInfo view of
// the same block; the folder branch returns before the file fields, so nothing written there is
// overwritten.
void Fill(CInfoPBRec* pb, Volume* volume, const Facts& f) {
  bool folder = S_ISDIR(f.st->st_mode);
  pb->hFileInfo.ioVRefNum = volume->vRefNum;
  pb->hFileInfo.ioFRefNum = 0;
  pb->hFileInfo.ioFlAttrib = static_cast<SInt8>(
      (folder ? kioFlAttribDirMask : 0) | (f.mountPoint ? kioFlAttribMountedMask : 0) |
      (LockedFrom(*f.st, *f.meta) ? kioFlAttribLockedMask : 0));
  pb->hFileInfo.ioACUser = 0;
  if (folder) {
    DirInfo& d = pb->dirInfo;
    FinderInfoToHost(f.meta->finderInfo, true, &d.ioDrUsrWds, &d.ioDrFndrInfo);
    d.ioDrDirID = static_cast<SInt32>(f.id);
    // The count field is 16 bits wide: a folder of 70000 entries reports 65535.
    d.ioDrNmFls = static_cast<UInt16>(std::min<uint32_t>(f.valence, 0xFFFF));
    std::memset(d.filler3, 0, sizeof d.filler3);
    d.ioDrCrDat = MacDate(Created(f.birth, *f.meta));
    d.ioDrMdDat = MacDate(f.st->st_mtim);
    d.ioDrBkDat = 0;
    d.ioDrParID = static_cast<SInt32>(f.parentId);
    return;
  }
  HFileInfo& h = pb->hFileInfo;
  FinderInfoToHost(f.meta->finderInfo, false, &h.ioFlFndrInfo, &h.ioFlXFndrInfo);
  h.ioDirID = static_cast<SInt32>(f.id);
  h.ioFlStBlk = 0;
  h.ioFlLgLen = Clamp32(static_cast<uint64_t>(f.st->st_size));
  // st_blocks counts 512-byte units, so 9 blocks report 4608 bytes.
  h.ioFlPyLen = Clamp32(static_cast<uint64_t>(f.st->st_blocks) * 512);
  h.ioFlRStBlk = 0;
  h.ioFlRLgLen = Clamp32(f.meta->resourceForkLength);
  // The resource fork's physical length rounds its length up to a 4096-byte multiple: 5000 gives
  // 8192, 0 stays 0.
  h.ioFlRPyLen = Clamp32((f.meta->resourceForkLength + 4095) / 4096 * 4096);
  h.ioFlCrDat = MacDate(Created(f.birth, *f.meta));
  h.ioFlMdDat = MacDate(f.st->st_mtim);
  h.ioFlBkDat = 0;
  h.ioFlParID = static_cast<SInt32>(f.parentId);
  h.ioFlClpSiz = 0;
}

// Entry `index` (1-based) of folder ioDirID, in catalog order.
OSErr GetIndexed(CInfoPBRec* pb, Volume* volume, uint32_t folderId, size_t index,
                 bool retried = false) {
  // A cached snapshot of the folder is reused when there is one; otherwise the folder is found by
  // ID and listed afresh.
  FolderSnapshot* snapshot = CachedSnapshot(volume, folderId, index > 1);
  if (!snapshot) {
    auto folder = FolderById(volume, folderId);
    if (!folder) return folder.error();
    auto fresh = Snapshot(folder->volume, folder->id, folder->path, index > 1);
    if (!fresh) return fresh.error();
    snapshot = *fresh;
  }
  // FolderById may land on another volume (a miss walks the system disk), so the rest of the call
  // uses the snapshot's volume and folder ID.
  volume = snapshot->volume;
  folderId = snapshot->folderId;
  // An index past the last entry ends an indexed walk with fnfErr; the caller passes only indexes
  // of 1 or more.
  if (index > snapshot->entries.size()) return fnfErr;
  auto& entry = snapshot->entries[index - 1];
  struct stat st;
  timespec birth;
  // The entry was listed but can no longer be read. Setting verifiedIn to 0 makes the retry check
  // the folder again; `retried` keeps the recursion to one extra call.
  if (!StatItem(snapshot->dirFd.get(), entry.name.c_str(), &st, &birth)) {
    // Gone meanwhile: once more with the folder asked again (the span's trust in it ends),
    // else the walk ends here.
    if (!retried) {
      snapshot->verifiedIn = 0;
      return GetIndexed(pb, volume, folderId, index, true);
    }
    return fnfErr;
  }
  uint32_t id = NodeId(*volume, st.st_dev, st.st_ino);
  SidecarSummary meta;
  if (entry.hasSidecar) meta = snapshot->sidecarOf(entry);
  uint32_t valence = 0;
  bool folder = S_ISDIR(st.st_mode);
  std::string specName = SpecNameFromLinux(entry.name, id, folder);
  // The toolbox name goes into the caller's Pascal buffer, held to 64 bytes.
  if (pb->hFileInfo.ioNamePtr) tb::SetPascal(pb->hFileInfo.ioNamePtr, 64, specName);
  std::string path = JoinPath(snapshot->path, entry.name);
  if (folder) {
    auto same = [](const timespec& a, const timespec& b) {
      return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    // A stored count is reused only for the same inode with mtime and ctime both unchanged since
    // it was taken; any change to the folder forces a recount.
    auto counted = snapshot->counted.find(st.st_ino);
    if (counted != snapshot->counted.end() && entry.ino == st.st_ino &&
        same(counted->second.mtime, st.st_mtim) && same(counted->second.ctime, st.st_ctim)) {
      valence = counted->second.valence;
    } else {
      // The folder's path is recorded under its ID before it is counted.
      volume->paths[id] = path;
      ino_t counted = 0;
      if (auto count = CountEntries(snapshot->dirFd.get(), entry.name, &counted)) {
        valence = *count;
        // Kept with the times the folder had before it was counted: a change after them gives
        // it new ones. Not when counted within a timestamp tick of a change (the count could
        // miss a later one), nor when the folder counted may not be the one asked about.
        if (counted == st.st_ino && !WithinTimestampDoubt(st)) {
          snapshot->counted[st.st_ino] = {valence, st.st_mtim, st.st_ctim};
        } else {
          snapshot->counted.erase(st.st_ino);
        }
      }
    }
  }
  // The calls that follow about this entry (its FSSpec, FSRef, name, icon) find it read.
  // (Not the system disk's directory met on the root volume: that is the system disk's root.)
  if (st.st_dev == snapshot->folder.st_dev && VolumeForPath(path) == volume) {
    Node node;
    node.volume = volume;
    node.id = id;
    node.path = std::move(path);
    node.st = st;
    node.birth = birth;
    RememberNode(node, folderId, snapshot->racy ? nullptr : &meta, std::move(specName));
  }
  // Another file system mounted inside the folder: callers walking a tree stop there.
  bool mountPoint = folder && st.st_dev != snapshot->folder.st_dev;
  Fill(pb, volume, {&st, birth, id, folderId, &meta, valence, mountPoint});
  return noErr;
}

// Reports an item already found. The root has no sidecar, so its meta stays empty; a parentId of 0
// means it is asked of ParentId.
OSErr GetNode(CInfoPBRec* pb, const Node& node, bool writeName, uint32_t parentId = 0) {
  SidecarSummary meta;
  if (!node.isRoot()) meta = SidecarOf(node);
  uint32_t valence = node.isFolder() ? Valence(node) : 0;
  if (writeName && pb->hFileInfo.ioNamePtr) {
    tb::SetPascal(pb->hFileInfo.ioNamePtr, 64, SpecName(node));
  }
  Fill(pb, node.volume,
       {&node.st, node.birth, node.id, parentId ? parentId : ParentId(node), &meta, valence,
        IsMountPoint(node)});
  return noErr;
}

}  // namespace

// ioFDirIndex chooses the case: above 0 the nth entry of folder ioDirID, below 0 that folder
// itself with the name ignored, 0 the item named by ioNamePtr. A dirID of 0 means the root, except
// that volume 0 with dirID 0 and a negative index is the default directory.
OSErr PBGetCatInfoSync(CInfoPBPtr pb) {
  if (!pb) return paramErr;
  OSErr err = ReadGuarded([&]() -> OSErr {
    SInt16 index = pb->hFileInfo.ioFDirIndex;
    Volume* volume = VolumeByRefNum(pb->hFileInfo.ioVRefNum);
    if (!volume) return nsvErr;
    uint32_t dirId = static_cast<uint32_t>(pb->hFileInfo.ioDirID);
    if (dirId == 0) dirId = fsRtDirID;
    if (index > 0) return GetIndexed(pb, volume, dirId, static_cast<size_t>(index));
    if (index < 0) {
      auto folder = pb->hFileInfo.ioVRefNum == 0 && pb->hFileInfo.ioDirID == 0
                        ? DefaultDirectory()
                        : FolderById(volume, dirId);
      if (!folder) return folder.error();
      return GetNode(pb, *folder, true);
    }
    auto resolved =
        Resolve(pb->hFileInfo.ioVRefNum, pb->hFileInfo.ioDirID, pb->hFileInfo.ioNamePtr);
    if (!resolved) return resolved.error();
    // The name resolved to a folder and leaf but no such item exists.
    if (!resolved->node) return fnfErr;
    // writeName is false here: the caller gave the name, so the buffer is left as it was.
    return GetNode(pb, *resolved->node, false, KnownParentId(*resolved));
  });
  // The result is stored in the block as well as returned.
  pb->hFileInfo.ioResult = err;
  return err;
}

// Only the Finder information is written; dates and other fields in the block are not applied.
OSErr PBSetCatInfoSync(CInfoPBPtr pb) {
  if (!pb) return paramErr;
  OSErr err = Guarded([&]() -> OSErr {
    auto resolved =
        Resolve(pb->hFileInfo.ioVRefNum, pb->hFileInfo.ioDirID, pb->hFileInfo.ioNamePtr);
    if (!resolved) return resolved.error();
    if (!resolved->node) return fnfErr;
    const Node& node = *resolved->node;
    if (node.isFolder())
      return WriteFinderInfo(node, &pb->dirInfo.ioDrUsrWds, &pb->dirInfo.ioDrFndrInfo);
    return WriteFinderInfo(node, &pb->hFileInfo.ioFlFndrInfo, &pb->hFileInfo.ioFlXFndrInfo);
  });
  pb->hFileInfo.ioResult = err;
  return err;
}

OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* info,
                       HFSUniStr255* outName, FSSpec* fsSpec, FSRef* parentRef) {
  if (!ref) return paramErr;
  return ReadGuarded([&]() -> OSErr {
    Node held;
    auto found = NodeForRef(ref, &held);
    if (!found) return found.error();
    const Node& node = **found;
    const struct stat& st = node.st;
    // The sidecar is read only when a requested bit needs it, and never for the root.
    if (info && whichInfo) {
      SidecarSummary meta;
      if (!node.isRoot() &&
          (whichInfo & (kFSCatInfoFinderInfo | kFSCatInfoFinderXInfo | kFSCatInfoRsrcSizes |
                        kFSCatInfoNodeFlags | kFSCatInfoCreateDate))) {
        meta = SidecarOf(node);
      }
      if (whichInfo & kFSCatInfoTextEncoding) info->textEncodingHint = 0;
      if (whichInfo & kFSCatInfoNodeFlags) {
        info->nodeFlags = static_cast<UInt16>((node.isFolder() ? kFSNodeIsDirectoryMask : 0) |
                                              (LockedFrom(st, meta) ? kFSNodeLockedMask : 0));
      }
      if (whichInfo & kFSCatInfoVolume) info->volume = node.volume->vRefNum;
      if (whichInfo & kFSCatInfoParentDirID) info->parentDirID = ParentId(node);
      if (whichInfo & kFSCatInfoNodeID) info->nodeID = node.id;
      if (whichInfo & kFSCatInfoCreateDate) info->createDate = UtcDate(Created(node.birth, meta));
      if (whichInfo & kFSCatInfoContentMod) info->contentModDate = UtcDate(st.st_mtim);
      if (whichInfo & kFSCatInfoAttrMod) info->attributeModDate = UtcDate(st.st_ctim);
      if (whichInfo & kFSCatInfoAccessDate) info->accessDate = UtcDate(st.st_atim);
      if (whichInfo & kFSCatInfoBackupDate) info->backupDate = UTCDateTime{};
      if (whichInfo & kFSCatInfoPermissions) {
        // Owner ID, group ID and full mode, as the stat record holds them.
        info->permissions[0] = st.st_uid;
        info->permissions[1] = st.st_gid;
        info->permissions[2] = st.st_mode;
        info->permissions[3] = 0;
      }
      if (whichInfo & kFSCatInfoFinderInfo) {
        FinderInfoToHost(meta.finderInfo, node.isFolder(), info->finderInfo, nullptr);
      }
      if (whichInfo & kFSCatInfoFinderXInfo) {
        FinderInfoToHost(meta.finderInfo, node.isFolder(), nullptr, info->extFinderInfo);
      }
      if (whichInfo & kFSCatInfoValence) info->valence = node.isFolder() ? Valence(node) : 0;
      if (whichInfo & kFSCatInfoDataSizes) {
        bool file = !node.isFolder();
        info->dataLogicalSize = file ? static_cast<UInt64>(st.st_size) : 0;
        info->dataPhysicalSize = file ? static_cast<UInt64>(st.st_blocks) * 512 : 0;
      }
      if (whichInfo & kFSCatInfoRsrcSizes) {
        info->rsrcLogicalSize = meta.resourceForkLength;
        info->rsrcPhysicalSize = (meta.resourceForkLength + 4095) / 4096 * 4096;
      }
      if (whichInfo & kFSCatInfoSharingFlags) info->sharingFlags = 0;
      if (whichInfo & kFSCatInfoUserPrivs) info->userPrivileges = 0;
    }
    if (outName) {
      // The root reports the volume's name, cut to 255 UTF-16 units; a name that fails conversion
      // reports as empty. Any other item converts its Linux leaf.
      auto* into = reinterpret_cast<char16_t*>(outName->unicode);
      size_t length = 0;
      if (node.isRoot()) {
        std::u16string name = tb::Utf16FromUtf8(node.volume->name).value_or(u"");
        length = std::min<size_t>(name.size(), 255);
        std::copy_n(name.begin(), length, into);
      } else {
        length = UnicodeNameFromLinux(node.leaf(), into, 255);
      }
      outName->length = static_cast<UInt16>(length);
    }
    if (fsSpec) {
      if (OSErr err = MakeSpec(node, fsSpec); err != noErr) return err;
    }
    if (parentRef) {
      if (node.isRoot()) {
        // A root has no parent, so parentRef is zeroed.
        std::memset(parentRef, 0, sizeof *parentRef);
      } else if (auto parent = ParentOf(node)) {
        MakeRef(*parent, parentRef);
      } else {
        return parent.error();
      }
    }
    return noErr;
  });
}

OSErr FSSetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* info) {
  // Bits outside the settable set are refused before anything changes, so a bad bitmap leaves the
  // item untouched.
  if (!ref || (whichInfo && !info)) return paramErr;
  if (whichInfo & ~static_cast<FSCatalogInfoBitmap>(kFSCatInfoSettableInfo))
    return errFSBadInfoBitmap;
  return Guarded([&]() -> OSErr {
    auto node = NodeForRef(ref);
    if (!node) return node.error();
    if (whichInfo & (kFSCatInfoFinderInfo | kFSCatInfoFinderXInfo)) {
      OSErr err =
          WriteFinderInfo(*node, (whichInfo & kFSCatInfoFinderInfo) ? info->finderInfo : nullptr,
                          (whichInfo & kFSCatInfoFinderXInfo) ? info->extFinderInfo : nullptr);
      if (err != noErr) return err;
    }
    if (whichInfo & kFSCatInfoContentMod) {
      const UTCDateTime& d = info->contentModDate;
      // The catalog counts seconds from 1904; subtracting the epoch offset gives Unix seconds. The
      // fraction in UTCDateTime is not used.
      int64_t seconds = (int64_t{d.highSeconds} << 32 | d.lowSeconds) - tb::kMacEpochOffset;
      // UTIME_OMIT leaves the access time as it is; AT_SYMLINK_NOFOLLOW sets a link's own time.
      timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
      utimensat(AT_FDCWD, node->path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    // A symbolic link is skipped, since chmod would change the file it points to.
    if ((whichInfo & kFSCatInfoPermissions) && !S_ISLNK(node->st.st_mode)) {
      // The mode bits only; owner and group need privileges the toolbox does not ask for.
      if (chmod(node->path.c_str(), info->permissions[2] & 07777) != 0)
        return ErrorFromErrno(errno);
    }
    if (whichInfo & kFSCatInfoNodeFlags) {
      // Lock last: a locked file can still take Finder information.
      auto again = NodeAtPath(node->path);
      if (!again) return again.error();
      return SetLocked(*again, (info->nodeFlags & kFSNodeLockedMask) != 0);
    }
    return noErr;
  });
}

OSErr FSpGetFInfo(const FSSpec* spec, FInfo* fndrInfo) {
  if (!spec || !fndrInfo) return paramErr;
  return ReadGuarded([&]() -> OSErr {
    auto node = NodeForSpec(spec);
    if (!node) return node.error();
    // Folders have no FInfo: notAFileErr.
    if (node->isFolder()) return notAFileErr;
    FinderInfoToHost(SidecarOf(*node).finderInfo, false, fndrInfo, nullptr);
    return noErr;
  });
}

OSErr FSpSetFInfo(const FSSpec* spec, const FInfo* fndrInfo) {
  if (!spec || !fndrInfo) return paramErr;
  return Guarded([&]() -> OSErr {
    auto node = NodeForSpec(spec);
    if (!node) return node.error();
    if (node->isFolder()) return notAFileErr;
    return WriteFinderInfo(*node, fndrInfo, nullptr);
  });
}
