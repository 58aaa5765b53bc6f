// Making FSSpec and FSRef records, and paths.
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>

#include <PascalStrings.h>
#include "toolbox/files/catalog.h"
#include "toolbox/files/guard.h"
#include "toolbox/files/names.h"
#include "toolbox/files/recent_nodes.h"

using namespace tb::files;

// The item just listed under this name answers first, with the record the listing made. Otherwise
// the name is resolved: an existing item goes through MakeSpec, and a missing leaf under an
// existing parent still fills the spec with the parent and the name but returns fnfErr.
OSErr FSMakeFSSpec(SInt16 vRefNum, SInt32 dirID, ConstStr255Param fileName, FSSpec* spec) {
  if (!spec) return paramErr;
  return ReadGuarded([&]() -> OSErr {
    // The item just listed under this name: its record is the one the listing made.
    if (RecentNode* recent = RecentSpec(vRefNum, dirID, fileName)) {
      spec->vRefNum = recent->node.volume->vRefNum;
      spec->parID = static_cast<SInt32>(recent->parentId);
      tb::SetPascal(spec->name, sizeof spec->name, recent->specName);
      return noErr;
    }
    auto resolved = Resolve(vRefNum, dirID, fileName);
    if (!resolved) return resolved.error();
    if (resolved->node) return MakeSpec(*resolved->node, spec, KnownParentId(*resolved));
    spec->vRefNum = resolved->parent.volume->vRefNum;
    spec->parID = static_cast<SInt32>(resolved->parent.id);
    tb::SetPascal(spec->name, sizeof spec->name, resolved->specName);
    return fnfErr;
  });
}

OSErr FSpMakeFSRef(const FSSpec* source, FSRef* newRef) {
  if (!source || !newRef) return paramErr;
  return ReadGuarded([&]() -> OSErr {
    Node held;
    // held gives NodeForSpec somewhere to keep a node it builds; the result is a pointer, so held
    // must stay alive until MakeRef has used it.
    auto node = NodeForSpec(source, &held);
    if (!node) return node.error();
    MakeRef(**node, newRef);
    return noErr;
  });
}

OSErr FSMakeFSRefUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                         TextEncoding textEncodingHint, FSRef* newRef) {
  // Names longer than 255 units are rejected, and a null name is allowed only when its length is
  // 0.
  if (!parentRef || !newRef || (nameLength && !name) || nameLength > 255) return paramErr;
  return ReadGuarded([&]() -> OSErr {
    auto parent = NodeForRef(parentRef);
    if (!parent) return parent.error();
    if (!parent->isFolder()) return errFSNotAFolder;
    auto leaf = LinuxNameFromUnicode(
        std::u16string_view(reinterpret_cast<const char16_t*>(name), nameLength));
    // A conversion failure on an empty name is errFSBadFSRef; on any other name it is bdNamErr.
    if (!leaf) return nameLength == 0 ? errFSBadFSRef : bdNamErr;
    auto node = ChildByLinuxName(*parent, *leaf);
    if (!node) return node.error();
    MakeRef(*node, newRef);
    return noErr;
  });
}

OSErr FSCompareFSRefs(const FSRef* ref1, const FSRef* ref2) {
  if (!ref1 || !ref2) return paramErr;
  return ReadGuarded([&]() -> OSErr {
    auto a = NodeForRef(ref1);
    if (!a) return a.error();
    auto b = NodeForRef(ref2);
    if (!b) return b.error();
    // Refs on different volumes give diffVolErr before any IDs are compared.
    if (a->volume != b->volume) return diffVolErr;
    return a->id == b->id ? noErr : errFSRefsDifferent;
  });
}

OSStatus FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 maxPathSize) {
  if (!ref || !path || maxPathSize == 0) return paramErr;
  return ReadGuarded([&]() -> OSErr {
    auto node = NodeForRef(ref);
    if (!node) return node.error();
    // Room is needed for the terminating NUL as well: "/a" needs maxPathSize of at least 3.
    if (node->path.size() + 1 > maxPathSize) return pathTooLongErr;
    std::memcpy(path, node->path.c_str(), node->path.size() + 1);
    return noErr;
  });
}

OSStatus FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory) {
  if (!path || !ref) return paramErr;
  return ReadGuarded([&]() -> OSErr {
    // The input is read as a NUL-terminated string, and a relative path is joined to the current
    // directory.
    std::string text(reinterpret_cast<const char*>(path));
    if (text.empty()) return fnfErr;
    if (text[0] != '/') {
      char cwd[PATH_MAX];
      if (!getcwd(cwd, sizeof cwd)) return ioErr;
      text = JoinPath(cwd, text);
    }
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    // Resolve the folders on the way, not the leaf: a symbolic link is an item of its own.
    std::string resolved;
    // After trailing slashes are trimmed, "/" alone gives parent "/" and an empty leaf, so the
    // root itself is the result. A "." or ".." leaf is resolved whole because it names a folder,
    // not an item of its own.
    auto slash = text.rfind('/');
    std::string parent = slash == 0 ? "/" : text.substr(0, slash);
    std::string leaf = text.substr(slash + 1);
    char buffer[PATH_MAX];
    // A missing component gives fnfErr; any other realpath failure, such as a component that is
    // not a folder, gives dirNFErr.
    if (!realpath(parent.c_str(), buffer)) return errno == ENOENT ? fnfErr : dirNFErr;
    if (leaf.empty()) {
      resolved = buffer;
    } else if (leaf == "." || leaf == "..") {
      if (!realpath(text.c_str(), buffer)) return fnfErr;
      resolved = buffer;
    } else {
      resolved = JoinPath(buffer, leaf);
    }
    auto node = NodeAtPath(resolved);
    if (!node) return node.error();
    MakeRef(*node, ref);
    if (isDirectory) *isDirectory = node->isFolder();
    return noErr;
  });
}
