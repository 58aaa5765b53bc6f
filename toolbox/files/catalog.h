// The catalog: items of a volume by ID, by name in a folder, by path, by FSSpec and FSRef.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

#include <Files.h>
#include "toolbox/files/result.h"
#include "toolbox/files/sidecar.h"
#include "toolbox/files/volumes.h"

namespace tb::files {

// An item that exists, as last seen (lstat: a symbolic link is an item of its own).
struct Node {
  Volume* volume = nullptr;
  uint32_t id = 0;
  std::string path;
  struct stat st {};
  timespec birth{};  // creation time

  bool isFolder() const { return S_ISDIR(st.st_mode); }
  bool isRoot() const { return id == fsRtDirID; }
  std::string_view leaf() const;
};

// The item at an absolute path (resolved parent), on the volume that holds it.
Result<Node> NodeAtPath(const std::string& path);
// The item of an ID (2 is the root). A miss walks the system disk; on the root volume it fails.
Result<Node> NodeById(Volume* volume, uint32_t id);
// A folder of an ID; dirNFErr when there is none.
Result<Node> FolderById(Volume* volume, uint32_t id);
// An entry of a folder by its Linux leaf (sidecars are not entries).
Result<Node> ChildByLinuxName(const Node& folder, const std::string& leaf);
// An entry of a folder by its toolbox name, full or shortened ("name#ID.ext").
Result<Node> ChildByToolboxName(const Node& folder, std::string_view macRoman);
uint32_t ParentId(const Node& node);  // 1 for a root
Result<Node> ParentOf(const Node& node);

// What a (volume, folder ID, partial path) designates: the folder it ends in and the leaf,
// with the item when it exists.
struct Resolved {
  Node parent;           // meaningless when `node` is a volume's root
  std::string leaf;      // the Linux leaf asked for
  std::string specName;  // the toolbox name as given
  std::optional<Node> node;
};
Result<Resolved> Resolve(SInt16 vRefNum, SInt32 dirID, ConstStr255Param name);
// Whether an FSSpec can be read at all: paramErr for none, bdNamErr when its name's length byte
// passes what the record holds (records come from other processes and from stored bytes).
OSErr CheckSpec(const FSSpec* spec);
// The default directory (volume 0, directory 0): the folder holding the running executable.
Result<Node> DefaultDirectory();
Result<Node> NodeForSpec(const FSSpec* spec);
// The same without a copy when the item was just listed; one read afresh is kept in `held` for
// as long as the caller uses it.
Result<const Node*> NodeForSpec(const FSSpec* spec, Node* held);
Result<Node> NodeForRef(const FSRef* ref);
Result<const Node*> NodeForRef(const FSRef* ref, Node* held);

void MakeRef(const Node& node, FSRef* ref);
OSErr MakeSpec(const Node& node, FSSpec* spec);
// The parent's ID of a resolved item, known without asking the file system again.
uint32_t KnownParentId(const Resolved& resolved);
// With the parent's ID already known (0: not known).
OSErr MakeSpec(const Node& node, FSSpec* spec, uint32_t parentId);
std::string SpecName(const Node& node);

// Keeps the ID map right after the toolbox renamed or moved an item.
void NotePathChange(Volume* volume, const std::string& from, const std::string& to);

// A folder holding another mounted file system (its device differs from its parent's); the
// toolbox never deletes one nor anything through one.
bool IsMountPoint(const Node& node);

// Locks: a file without write bits; anything else by its sidecar's file info.
bool IsLocked(const Node& node);

// A time as the catalog's dates hold it (UTC seconds since 1904 and 1/65536 s).
UTCDateTime UtcDate(const timespec& t);
// Creation: the original platform's date when a sidecar carries one, else the file system's.
timespec Created(const timespec& birth, const SidecarSummary& meta);

// What the item's sidecar holds. When its folder's snapshot is current and knows the item has
// none, nothing is opened.
SidecarSummary SidecarOf(const Node& node);

}  // namespace tb::files
