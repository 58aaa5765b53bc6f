// Folder snapshots: the entries of a folder in the catalog's name order, so that reading
// entries 1, 2, 3… costs one step each. A snapshot is reused while the folder's inode, change
// and modification times stay the same (asked once per read span, read_span.h), and the toolbox's
// own changes (create, delete, rename, move) update it in place instead of letting it be read
// again.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "toolbox/files/posix.h"
#include "toolbox/files/result.h"
#include "toolbox/files/sidecar.h"
#include "toolbox/files/volumes.h"

namespace tb::files {

struct FolderSnapshot {
  struct Entry {
    std::string name;  // Linux leaf
    std::string key;   // CatalogKey(name)
    ino_t ino = 0;
    unsigned char type = 0;  // d_type
    bool hasSidecar = false;
  };
  // The entry counts of the folders it holds, by inode, as counted when each had these times
  // (a walk of this folder then needs no reading of them while their times stay the same).
  // Apart from the entries, which are mostly files: a listing of many keeps them small.
  struct Counted {
    uint32_t valence = 0;
    timespec mtime{}, ctime{};
  };
  std::unordered_map<ino_t, Counted> counted;
  Volume* volume = nullptr;
  uint32_t folderId = 0;
  std::string path;  // the folder's path, kept up to date by the toolbox's own moves
  Fd dirFd;
  struct stat folder {};  // as last seen current
  timespec birth{};
  uint64_t verifiedIn = 0;  // the read span's epoch in which the folder was last seen unchanged
  bool racy = false;        // taken within the file system's timestamp granularity of a change
  // Sorted by CatalogBefore; a deque, so that taking the first entry away (a folder emptied
  // from its start) costs one step.
  std::deque<Entry> entries;
  // What the sidecars held when the folder was read, by their items' leaves: taken as known only
  // in the read span they were read in (a sidecar can change with its folder's times the same).
  std::unordered_map<std::string, SidecarSummary> sidecarsRead;
  uint64_t sidecarsReadIn = 0;

  // The entry of a Linux leaf, or null.
  const Entry* find(std::string_view leaf) const;
  // What the entry's sidecar holds (it has one): as read with the folder in the running read
  // span, else read now.
  SidecarSummary sidecarOf(const Entry& entry) const;
};

// The snapshot of folder `folderId` at `path` (already known to be that folder). With
// `continuing`, a walk in progress keeps its snapshot even when a change could have gone
// unseen within one timestamp tick.
Result<FolderSnapshot*> Snapshot(Volume* volume, uint32_t folderId, const std::string& path,
                                 bool continuing);
// A cached snapshot of the folder when it is still current, without touching the path: seen
// unchanged in the running read span, or found unchanged now (one stat of the open folder).
FolderSnapshot* CachedSnapshot(Volume* volume, uint32_t folderId, bool continuing);
// The current snapshot of the folder at `path`, if one is kept; no walk is started for it.
FolderSnapshot* CachedSnapshotAt(std::string_view path, bool continuing);
void ForgetSnapshots();

// Whether the folder changed so lately (its times) that a change following within the file
// system's timestamp granularity could leave them the same: what is read of it now is not kept
// for later spans.
bool WithinTimestampDoubt(const struct stat& folder);

// The number of entries a snapshot of the folder `leaf` inside the open folder `dirFd` would
// hold (sidecars left out), read without making one: a listing counts every folder it lists.
// `ino` receives the folder's inode as its own listing gives it ("."), 0 when it gives none.
std::optional<uint32_t> CountEntries(int dirFd, const std::string& leaf, ino_t* ino);

// A change the toolbox makes: nothing read before it in the running read span is taken as
// known after it.
void NoteOwnChange();
// The kept snapshot of the folder at `path` on `volume` when it is current (at most one stat of
// the open folder per read span), or null; nothing is read when none is kept.
FolderSnapshot* CurrentSnapshotAt(Volume* volume, std::string_view path);

// A change the toolbox makes inside one or two folders: made before the change, it notes which
// snapshots were current; Commit updates those (entries taken away and added by leaf) and
// takes the folders' new times, so that the change costs no new reading of the folder.
class SnapshotEdit {
 public:
  explicit SnapshotEdit(std::string_view folderPath, std::string_view otherFolderPath = {});
  void Remove(std::string_view folderPath, std::string_view leaf);
  void Add(std::string_view folderPath, std::string_view leaf);
  // A folder moved: snapshots of it and of what it holds follow its path.
  void Moved(const std::string& from, const std::string& to);
  // Whether the folder's snapshot, current before the change, knows that the entry has no
  // sidecar (so that none need be looked for).
  bool KnowsNoSidecar(std::string_view folderPath, std::string_view leaf);
  void Commit();

 private:
  struct Step {
    bool add;
    std::string folder;
    std::string leaf;
  };
  FolderSnapshot* At(std::string_view folderPath);
  FolderSnapshot* first_ = nullptr;
  FolderSnapshot* second_ = nullptr;
  std::deque<Step> steps_;
  std::string from_, to_;
};

}  // namespace tb::files
