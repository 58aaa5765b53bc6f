// Folder Manager: the standard folders of the system disk.
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "toolbox/files/catalog.h"
#include "toolbox/files/guard.h"
#include "toolbox/files/posix.h"
#include "toolbox/files/snapshot.h"

using namespace tb::files;

namespace {

// The folder of a type, relative to the system disk's root; empty when unknown.
std::string FolderFor(SInt16 domain, OSType type) {
  // The user's folders sit under Users/<login name>. Preferences, Desktop and the current user's
  // folder resolve there whatever the domain. Applications, Library and Contextual Menu Items do
  // so only for kUserDomain; otherwise they sit at the disk's root, so kLocalDomain with
  // kApplicationsFolderType gives "Applications".
  std::string user = "Users/" + LoginName();
  bool userDomain = domain == kUserDomain;
  switch (type) {
    case kPreferencesFolderType:
      return user + "/Library/Preferences";
    case kUsersFolderType:
      return "Users";
    case kApplicationsFolderType:
      return userDomain ? user + "/Applications" : "Applications";
    case kCurrentUserFolderType:
      return user;
    case kDesktopFolderType:
      return user + "/Desktop";
    case kDomainLibraryFolderType:
      return userDomain ? user + "/Library" : "Library";
    case kContextualMenuItemsFolderType:
      return userDomain ? user + "/Library/Contextual Menu Items" : "Library/Contextual Menu Items";
    default:
      return {};
  }
}

// Only the domain constants, the system disk's own vRefNum and 0 are accepted; any of them lands
// on the system disk's root. The same value goes to FolderFor as the domain, so only kUserDomain
// picks the per-user variants.
OSErr Find(SInt16 vRefNum, OSType type, Boolean create, Node* found) {
  Volume* disk = SystemDisk();
  bool known = vRefNum == kOnSystemDisk || vRefNum == kUserDomain || vRefNum == kLocalDomain ||
               vRefNum == kSystemDomain || vRefNum == disk->vRefNum || vRefNum == 0;
  if (!known) return nsvErr;
  std::string relative = FolderFor(vRefNum, type);
  if (relative.empty()) return fnfErr;
  std::string path = disk->root;
  size_t start = 0;
  // Walks the relative path one component at a time, checking each folder from the root down. For
  // "Users/ann/Desktop" the slices are Users, ann and Desktop; on the last one find returns npos,
  // substr takes the rest, and the break below ends the loop.
  while (start <= relative.size()) {
    size_t slash = relative.find('/', start);
    path = JoinPath(path, relative.substr(start, slash - start));
    struct stat st;
    // lstat does not follow a symbolic link, so a link standing for any component is reported as
    // dirNFErr rather than followed.
    if (lstat(path.c_str(), &st) != 0) {
      if (!create) return fnfErr;
      NoteOwnChange();
      // EEXIST is accepted because the folder may appear between the lstat and the mkdir; the 0777
      // mode is narrowed by the process umask.
      if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return ErrorFromErrno(errno);
    } else if (!S_ISDIR(st.st_mode)) {
      return dirNFErr;
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  // The node is looked up afresh from the finished path, after any folders were made.
  auto node = NodeAtPath(path);
  if (!node) return node.error();
  *found = std::move(*node);
  return noErr;
}

}  // namespace

// Both outputs are checked before the lock is taken, and they are written only when Find succeeds.
// Guarded is used rather than ReadGuarded because createFolder may add folders to the disk.
OSErr FindFolder(SInt16 vRefNum, OSType folderType, Boolean createFolder, SInt16* foundVRefNum,
                 SInt32* foundDirID) {
  if (!foundVRefNum || !foundDirID) return paramErr;
  return Guarded([&]() -> OSErr {
    Node node;
    if (OSErr err = Find(vRefNum, folderType, createFolder, &node); err != noErr) return err;
    *foundVRefNum = node.volume->vRefNum;
    *foundDirID = static_cast<SInt32>(node.id);
    return noErr;
  });
}

// Same lookup as FindFolder, but the answer is returned as an FSRef.
OSErr FSFindFolder(SInt16 vRefNum, OSType folderType, Boolean createFolder, FSRef* foundRef) {
  if (!foundRef) return paramErr;
  return Guarded([&]() -> OSErr {
    Node node;
    if (OSErr err = Find(vRefNum, folderType, createFolder, &node); err != noErr) return err;
    MakeRef(node, foundRef);
    return noErr;
  });
}
