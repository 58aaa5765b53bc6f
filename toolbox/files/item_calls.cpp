// Creating, deleting, locking, renaming and moving items; sidecars follow their items.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include <PascalStrings.h>
#include "toolbox/files/catalog.h"
#include "toolbox/files/forks.h"
#include "toolbox/files/guard.h"
#include "toolbox/files/item_ops.h"
#include "toolbox/files/names.h"
#include "toolbox/files/sidecar.h"
#include "toolbox/files/snapshot.h"

using namespace tb::files;

namespace {

// Where a new item goes: the folder must exist and the name must be free and not a sidecar's.
Result<Resolved> PlaceFor(const FSSpec* spec) {
  if (OSErr err = CheckSpec(spec); err != noErr) return err;
  auto resolved = Resolve(spec->vRefNum, spec->parID, spec->name);
  if (!resolved) return resolved.error();
  // A name already taken is dupFNErr before the sidecar test, so a sidecar-looking name that
  // exists reports as a duplicate rather than bdNamErr.
  if (resolved->node) return OSErr{dupFNErr};
  if (IsSidecarName(resolved->leaf)) return OSErr{bdNamErr};
  return resolved;
}

// Removes a folder whose only contents are sidecars of items that are gone; any other entry,
// whatever its name, keeps the folder (fBsyErr) and is left alone.
OSErr RemoveFolder(const Node& folder) {
  DIR* dir = opendir(folder.path.c_str());
  if (!dir) return ErrorFromErrno(errno);
  std::vector<std::string> orphans;
  bool hasEntries = false;
  // The scan stops at the first entry that is not a sidecar. The folder is then busy, and nothing
  // found so far is removed.
  while (dirent* d = readdir(dir)) {
    std::string_view name = d->d_name;
    if (name == "." || name == "..") continue;
    if (IsSidecarEntry(dirfd(dir), name, d->d_type)) {
      orphans.emplace_back(name);
    } else {
      hasEntries = true;
      break;
    }
  }
  closedir(dir);
  // Nothing is unlinked until the whole listing is known to be sidecars, so a busy folder keeps
  // all of its contents.
  if (hasEntries) return fBsyErr;
  for (auto& name : orphans) unlink(JoinPath(folder.path, name).c_str());
  // An entry that appears between the scan and rmdir gives ENOTEMPTY. That reads as fBsyErr, the
  // same as a non-sidecar entry found by the scan.
  if (rmdir(folder.path.c_str()) != 0)
    return errno == ENOTEMPTY ? OSErr{fBsyErr} : ErrorFromErrno(errno);
  return noErr;
}

// The text before the last '/', with "/" for an item directly under the root: "/a/b" gives "/a"
// and "/a" gives "/". With no slash at all, rfind gives npos and the whole path comes back.
std::string FolderOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

OSErr DeleteNode(const Node& node) {
  // The root can't be deleted and a locked item gives fLckdErr. Both are checked before any
  // kind-specific test, and nothing is removed until every check passes.
  if (node.isRoot()) return fBsyErr;
  if (IsLocked(node)) return fLckdErr;
  std::string folder = FolderOf(node.path);
  // The parent's snapshot edit is opened before the removal and committed only on success. An
  // early return leaves it uncommitted.
  SnapshotEdit edit(folder);
  if (node.isFolder()) {
    if (IsMountPoint(node)) return fBsyErr;  // deleting stays on the item's file system
    if (OSErr err = RemoveFolder(node); err != noErr) return err;
  } else {
    if (IsBusy(node)) return fBsyErr;
    if (unlink(node.path.c_str()) != 0) return ErrorFromErrno(errno);
  }
  // The sidecar goes only after the item itself is gone, so a failed delete keeps the item's
  // metadata. When the snapshot knows there is no sidecar, the call is skipped.
  if (!edit.KnowsNoSidecar(folder, node.leaf())) RemoveSidecar(node.path);
  // The ID's path entry is dropped so the ID no longer resolves to the deleted path.
  node.volume->paths.erase(node.id);
  edit.Remove(folder, node.leaf());
  edit.Commit();
  return noErr;
}

// Shared by FSpDelete, HDelete and PBHDeleteSync. A folder that resolves but holds no item of that
// name gives fnfErr.
OSErr DeleteAt(SInt16 vRefNum, SInt32 dirID, ConstStr255Param name) {
  return Guarded([&]() -> OSErr {
    auto resolved = Resolve(vRefNum, dirID, name);
    if (!resolved) return resolved.error();
    if (!resolved->node) return fnfErr;
    return DeleteNode(*resolved->node);
  });
}

// Shared by every lock and unlock call: it resolves the name as DeleteAt does, then hands the node
// and the wanted state to SetLocked.
OSErr LockAt(SInt16 vRefNum, SInt32 dirID, ConstStr255Param name, bool locked) {
  return Guarded([&]() -> OSErr {
    auto resolved = Resolve(vRefNum, dirID, name);
    if (!resolved) return resolved.error();
    if (!resolved->node) return fnfErr;
    return SetLocked(*resolved->node, locked);
  });
}

// Moves an item and its sidecar to `to` (a free name), keeping the maps right.
OSErr MoveNode(const Node& node, const std::string& to) {
  // The root can't move, and a locked item can't either. Moving onto the item's own path succeeds
  // without touching anything.
  if (node.isRoot()) return paramErr;
  if (IsLocked(node)) return fLckdErr;
  if (to == node.path) return noErr;
  std::string fromFolder = FolderOf(node.path), toFolder = FolderOf(to);
  SnapshotEdit edit(fromFolder, toFolder);
  struct stat existing;
  // An entry already at `to` is accepted only when it has the item's own inode and device, that
  // is, another spelling of the same item. Anything else is dupFNErr.
  if (lstat(to.c_str(), &existing) == 0) {
    bool sameItem = existing.st_ino == node.st.st_ino && existing.st_dev == node.st.st_dev;
    if (!sameItem) return dupFNErr;
  }
  // RENAME_NOREPLACE keeps an entry created after the lstat from being overwritten. Plain rename
  // is used only where the kernel or file system lacks it (EINVAL, ENOSYS).
  if (renameat2(AT_FDCWD, node.path.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return ErrorFromErrno(errno);
    if (rename(node.path.c_str(), to.c_str()) != 0) return ErrorFromErrno(errno);
  }
  // The sidecar follows the item. If that step fails, the item is renamed back the same way and
  // the sidecar's error is returned.
  if (OSErr err = MoveSidecar(node.path, to); err != noErr) {
    // The item goes back rather than lose its metadata (a name too long for "._name").
    if (renameat2(AT_FDCWD, to.c_str(), AT_FDCWD, node.path.c_str(), RENAME_NOREPLACE) != 0) {
      rename(to.c_str(), node.path.c_str());
    }
    return err;
  }
  // The volume's ID paths, open forks' paths and the snapshot change only after both renames
  // succeed, so a failed move leaves them all naming the old path.
  NotePathChange(node.volume, node.path, to);
  NoteForkPathChange(node.path, to);
  edit.Remove(fromFolder, node.leaf());
  edit.Add(toFolder, to.substr(to.rfind('/') + 1));
  // For a folder, the snapshot is also told the old and new folder paths, under which its contents
  // now lie.
  if (node.isFolder()) edit.Moved(node.path, to);
  edit.Commit();
  return noErr;
}

// The path of `leaf` beside the item, in the item's own folder.
std::string Sibling(const Node& node, const std::string& leaf) {
  return JoinPath(FolderOf(node.path), leaf);
}

}  // namespace

OSErr FSpCreate(const FSSpec* spec, OSType creator, OSType fileType, ScriptCode scriptTag) {
  if (!spec) return paramErr;
  return Guarded([&]() -> OSErr {
    auto place = PlaceFor(spec);
    if (!place) return place.error();
    std::string path = JoinPath(place->parent.path, place->leaf);
    SnapshotEdit edit(place->parent.path);
    // O_EXCL turns an item that appeared after PlaceFor's check into EEXIST, that is dupFNErr. The
    // empty file is closed at once.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return ErrorFromErrno(errno);
    close(fd);
    RemoveSidecar(path);  // one left by an item that is gone would lend this one its flags
    edit.Add(place->parent.path, place->leaf);
    OSErr err = noErr;
    // Finder info is written only when creator or type is nonzero.
    if (creator != 0 || fileType != 0) {
      auto node = NodeAtPath(path);
      if (!node) return node.error();
      FInfo info{};
      info.fdType = fileType;
      info.fdCreator = creator;
      // A failure here is returned after the commit. The file exists and is in the snapshot,
      // though its type and creator were not set.
      err = WriteFinderInfo(*node, &info, nullptr);
    }
    edit.Commit();
    return err;
  });
}

OSErr FSpDirCreate(const FSSpec* spec, ScriptCode scriptTag, SInt32* createdDirID) {
  if (!spec) return paramErr;
  return Guarded([&]() -> OSErr {
    auto place = PlaceFor(spec);
    if (!place) return place.error();
    std::string path = JoinPath(place->parent.path, place->leaf);
    SnapshotEdit edit(place->parent.path);
    if (mkdir(path.c_str(), 0777) != 0) return ErrorFromErrno(errno);
    RemoveSidecar(path);  // one left by an item that is gone would lend this one its flags
    edit.Add(place->parent.path, place->leaf);
    // The commit comes before NodeAtPath, so the new folder is in the snapshot even when the
    // lookup fails and no ID is returned.
    edit.Commit();
    auto node = NodeAtPath(path);
    if (!node) return node.error();
    // createdDirID may be null. The node's ID, cut to 32 bits, is the new folder's ID.
    if (createdDirID) *createdDirID = static_cast<SInt32>(node->id);
    return noErr;
  });
}

OSErr DirCreate(SInt16 vRefNum, SInt32 parentDirID, ConstStr255Param directoryName,
                SInt32* createdDirID) {
  if (!directoryName || directoryName[0] == 0) return bdNamErr;
  FSSpec spec{};
  // If FSMakeFSSpec finds the item, the name is taken (dupFNErr). Only fnfErr, a missing leaf in a
  // folder that exists, goes on to creation; any other error is passed back.
  OSErr err = FSMakeFSSpec(vRefNum, parentDirID, directoryName, &spec);
  if (err == noErr) return dupFNErr;
  if (err != fnfErr) return err;
  return FSpDirCreate(&spec, smSystemScript, createdDirID);
}

OSErr FSpDelete(const FSSpec* spec) {
  if (OSErr err = CheckSpec(spec); err != noErr) return err;
  return DeleteAt(spec->vRefNum, spec->parID, spec->name);
}

OSErr HDelete(SInt16 vRefNum, SInt32 dirID, ConstStr255Param fileName) {
  return DeleteAt(vRefNum, dirID, fileName);
}

// The parameter-block form keeps its result in ioResult as well as returning it.
OSErr PBHDeleteSync(HParmBlkPtr pb) {
  if (!pb) return paramErr;
  auto& f = pb->fileParam;
  f.ioResult = DeleteAt(f.ioVRefNum, f.ioDirID, f.ioNamePtr);
  return f.ioResult;
}

// The spec goes through CheckSpec before its fields are read.
OSErr FSpSetFLock(const FSSpec* spec) {
  if (OSErr err = CheckSpec(spec); err != noErr) return err;
  return LockAt(spec->vRefNum, spec->parID, spec->name, true);
}

OSErr FSpRstFLock(const FSSpec* spec) {
  if (OSErr err = CheckSpec(spec); err != noErr) return err;
  return LockAt(spec->vRefNum, spec->parID, spec->name, false);
}

OSErr HRstFLock(SInt16 vRefNum, SInt32 dirID, ConstStr255Param fileName) {
  return LockAt(vRefNum, dirID, fileName, false);
}

OSErr PBHRstFLockSync(HParmBlkPtr pb) {
  if (!pb) return paramErr;
  auto& f = pb->fileParam;
  f.ioResult = LockAt(f.ioVRefNum, f.ioDirID, f.ioNamePtr, false);
  return f.ioResult;
}

OSErr FSpRename(const FSSpec* spec, ConstStr255Param newName) {
  if (!spec || !newName) return paramErr;
  return Guarded([&]() -> OSErr {
    auto node = NodeForSpec(spec);
    if (!node) return node.error();
    // The new name comes from Mac Roman. ':' or a result of ".", ".." or a sidecar's name gives
    // bdNamErr, and the item stays in its own folder.
    auto leaf = LinuxNameFromToolbox(tb::PascalView(newName));
    if (!leaf || IsSidecarName(*leaf)) return bdNamErr;
    return MoveNode(*node, Sibling(*node, *leaf));
  });
}

OSErr FSRenameUnicode(const FSRef* ref, UniCharCount nameLength, const UniChar* name,
                      TextEncoding textEncodingHint, FSRef* newRef) {
  // A nonzero length needs a buffer, and lengths over 255 are paramErr. A zero length makes an
  // empty name, which LinuxNameFromUnicode refuses, giving bdNamErr.
  if (!ref || (nameLength && !name) || nameLength > 255) return paramErr;
  return Guarded([&]() -> OSErr {
    auto node = NodeForRef(ref);
    if (!node) return node.error();
    auto leaf = LinuxNameFromUnicode(
        std::u16string_view(reinterpret_cast<const char16_t*>(name), nameLength));
    if (!leaf || IsSidecarName(*leaf)) return bdNamErr;
    std::string to = Sibling(*node, *leaf);
    if (OSErr err = MoveNode(*node, to); err != noErr) return err;
    // newRef comes from a fresh lookup at the new path. If that lookup fails, the move still
    // stands and the lookup's error is returned.
    if (newRef) {
      auto moved = NodeAtPath(to);
      if (!moved) return moved.error();
      MakeRef(*moved, newRef);
    }
    return noErr;
  });
}

OSErr FSpCatMove(const FSSpec* source, const FSSpec* dest) {
  if (!source || !dest) return paramErr;
  return Guarded([&]() -> OSErr {
    auto node = NodeForSpec(source);
    if (!node) return node.error();
    auto folder = NodeForSpec(dest);
    // A missing destination folder is reported as dirNFErr, not fnfErr.
    if (!folder) return folder.error() == fnfErr ? OSErr{dirNFErr} : folder.error();
    if (!folder->isFolder()) return dirNFErr;
    if (folder->volume != node->volume) return diffVolErr;
    // A folder can't move into itself or below itself. Appending '/' keeps "/a/bc" from counting
    // as inside "/a/b".
    if (folder->path == node->path || folder->path.starts_with(node->path + "/")) return badMovErr;
    // The item keeps its leaf name; a name already taken in the destination gives dupFNErr from
    // MoveNode.
    return MoveNode(*node, JoinPath(folder->path, node->leaf()));
  });
}
