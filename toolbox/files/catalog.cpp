/*
 * Maps the toolbox's file identities (volume and node ID, FSSpec, FSRef and colon paths) to Node
 * records built by stat on Linux paths, and maps Nodes back to specs and refs. NodeById tries
 * cheap sources first: the recent-node cache, a folder snapshot, a path hint and the volume's
 * id-to-path map. Only after those does it walk the whole volume, and only on the system disk.
 * Resolve splits a vRefNum, directory ID and colon path into a folder, a leaf and an optional
 * existing node; NodeForSpec builds on it, and NodeForRef reads the FSRef's hidden bytes. Lookups
 * fill volume->paths and a short list of folders met in the running read span, which ParentId
 * consults before stat'ing a parent.
 */
#include "toolbox/files/catalog.h"

#include <dirent.h>
#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

#include <PascalStrings.h>
#include "toolbox/core/read_span.h"
#include "toolbox/core/text.h"
#include "toolbox/core/time.h"
#include "toolbox/files/names.h"
#include "toolbox/files/path_hints.h"
#include "toolbox/files/posix.h"
#include "toolbox/files/recent_nodes.h"
#include "toolbox/files/sidecar.h"
#include "toolbox/files/snapshot.h"

namespace tb::files {
namespace {

// Every FSRef made here starts with this value, and ReadRef refuses a ref without it.
constexpr uint32_t kRefMagic = 'VtRf';
// Caps the number of entries the walk looks at before it gives up with fnfErr.
constexpr size_t kWalkLimit = 500'000;

// "/a/b" gives "/a". Both "/a" and a path with no slash give "/".
std::string ParentPath(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

// Finds an ID the map does not know by walking the volume, noting the folders met on the way.
Result<Node> Walk(Volume* volume, uint32_t id) {
  // Breadth first from the root. Each folder met has its path recorded in volume->paths, so later
  // lookups of those IDs skip the walk even when this one fails.
  std::deque<std::string> folders{volume->root};
  size_t seen = 0;
  while (!folders.empty() && seen < kWalkLimit) {
    std::string folder = std::move(folders.front());
    folders.pop_front();
    DIR* dir = opendir(folder.c_str());
    if (!dir) continue;
    struct stat fst;
    // The device comes from the open folder, so items past a mount get that mount's IDs. If fstat
    // fails, the volume's device is used.
    dev_t dev = fstat(dirfd(dir), &fst) == 0 ? fst.st_dev : volume->dev;
    while (dirent* d = readdir(dir)) {
      std::string_view name = d->d_name;
      if (name == "." || name == ".." || IsSidecarEntry(dirfd(dir), name, d->d_type)) continue;
      ++seen;
      std::string path = JoinPath(folder, name);
      uint32_t entryId = NodeId(*volume, dev, d->d_ino);
      bool isDir = d->d_type == DT_DIR;
      // When readdir gives no type, lstat decides. lstat does not follow links, so a link to a
      // folder is not descended.
      if (d->d_type == DT_UNKNOWN) {
        struct stat st;
        isDir = lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      }
      if (isDir) volume->paths[entryId] = path;
      if (entryId == id) {
        closedir(dir);
        auto node = NodeAtPath(path);
        // The item is stat'ed again, and the found path must give the same ID; otherwise the
        // result is fnfErr.
        if (node && node->id == id) return node;
        return OSErr{fnfErr};
      }
      if (isDir) folders.push_back(std::move(path));
    }
    closedir(dir);
  }
  return OSErr{fnfErr};
}

// Folders met in the running read span, by path: an item's parent asked for again in the same
// span (an alias resolved, then its FSSpec made) costs no second stat.
struct MetFolder {
  Volume* volume;
  std::string path;
  uint32_t id;
};
// Numbers of a fixed width at a fixed place of a record of fixed size (an FSRef's bytes).
template <size_t N>
void PutBigEndian(UInt8* at, uint64_t value) {
  // Most significant byte first. For N=2 and 0x1234 this writes 0x12, then 0x34.
  for (size_t i = 0; i < N; ++i) at[i] = static_cast<UInt8>(value >> (8 * (N - 1 - i)));
}
template <size_t N>
uint64_t GetBigEndian(const UInt8* at) {
  uint64_t value = 0;
  for (size_t i = 0; i < N; ++i) value = value << 8 | at[i];
  return value;
}

std::vector<MetFolder>& MetFolders() {
  // Allocated once and never destroyed.
  static auto* met = new std::vector<MetFolder>;
  return *met;
}
uint64_t gMetInEpoch = 0;

void NoteFolder(const Node& node) {
  // An epoch of 0 means no read span is running, so nothing is noted. A new epoch clears the list.
  uint64_t epoch = SpanEpoch();
  if (epoch == 0 || !node.isFolder()) return;
  auto& met = MetFolders();
  if (gMetInEpoch != epoch) {
    met.clear();
    gMetInEpoch = epoch;
  }
  // A listing meets its folder once per entry: kept once.
  if (!met.empty() && met.back().id == node.id && met.back().volume == node.volume) return;
  // Holds at most 8 folders, dropping the oldest first.
  if (met.size() >= 8) met.erase(met.begin());
  met.push_back({node.volume, node.path, node.id});
}

std::optional<uint32_t> MetFolderId(Volume* volume, std::string_view path) {
  // Answers only within the span that noted the folders.
  if (gMetInEpoch == 0 || gMetInEpoch != SpanEpoch()) return std::nullopt;
  for (auto& f : MetFolders()) {
    if (f.volume == volume && f.path == path) return f.id;
  }
  return std::nullopt;
}

}  // namespace

std::string_view Node::leaf() const {
  auto slash = path.rfind('/');
  // With no slash, npos + 1 wraps to 0, so the whole path is the leaf.
  return std::string_view(path).substr(slash + 1);
}

Result<Node> NodeAtPath(const std::string& path) {
  Node node;
  if (!StatItem(AT_FDCWD, path.c_str(), &node.st, &node.birth)) return ErrorFromErrno(errno);
  node.volume = VolumeForPath(path);
  node.id = NodeId(*node.volume, node.st.st_dev, node.st.st_ino);
  // The root always gets the volume's root path, whatever path reached it.
  node.path = node.id == fsRtDirID ? node.volume->root : path;
  node.volume->paths[node.id] = node.path;
  NoteFolder(node);
  return node;
}

Result<Node> NodeById(Volume* volume, uint32_t id) {
  if (!volume) return OSErr{nsvErr};
  if (id == fsRtDirID) {
    auto root = NodeAtPath(volume->root);
    if (!root || root->volume != volume) return OSErr{nsvErr};
    return root;
  }
  // IDs below 16, other than the root's, are refused as fnfErr.
  if (id < 16) return OSErr{fnfErr};
  if (RecentNode* recent = RecentById(volume, id)) return recent->node;
  // A folder with a current snapshot: its open descriptor gives its facts, no path walked.
  // (Not the system disk's directory met on the root volume: that is the system disk's root.)
  FolderSnapshot* s = CachedSnapshot(volume, id, true);
  if (s && VolumeForPath(s->path) == volume) {
    Node node;
    node.volume = volume;
    node.id = id;
    node.path = s->path;
    node.st = s->folder;
    node.birth = s->birth;
    NoteFolder(node);
    return node;
  }
  // An item listed a moment ago, not yet in the map of IDs.
  if (std::string hint = RecentPathHint(volume, id); !hint.empty()) {
    auto node = NodeAtPath(hint);
    if (node && node->volume == volume && node->id == id) return node;
  }
  if (auto it = volume->paths.find(id); it != volume->paths.end()) {
    std::string path = it->second;
    auto node = NodeAtPath(path);
    // The system disk's directory, met on the root volume, is the system disk's root.
    bool sameItem =
        node && ((node->volume == volume && node->id == id) ||
                 (node->isRoot() && NodeId(*volume, node->st.st_dev, node->st.st_ino) == id));
    if (sameItem) return node;
    // A stale map entry is dropped, and the lookup goes on to the walk or the path hint.
    volume->paths.erase(id);
  }
  // Only the system disk is walked; other volumes rely on NodeFromPathHint.
  if (volume == SystemDisk()) return Walk(volume, id);
  return NodeFromPathHint(volume, id);
}

Result<Node> FolderById(Volume* volume, uint32_t id) {
  auto node = NodeById(volume, id);
  // nsvErr is kept. Every other failure, and a node that is not a folder, becomes dirNFErr.
  if (!node) return node.error() == nsvErr ? OSErr{nsvErr} : OSErr{dirNFErr};
  if (!node->isFolder()) return OSErr{dirNFErr};
  return node;
}

Result<Node> ChildByLinuxName(const Node& folder, const std::string& leaf) {
  // A leaf containing '/' would reach deeper than the folder.
  if (leaf.find('/') != std::string::npos) return OSErr{fnfErr};
  if (RecentNode* recent = RecentChild(folder.volume, folder.id, leaf)) return recent->node;
  std::string path = JoinPath(folder.path, leaf);
  // Sidecar files are treated as absent.
  if (IsSidecarEntry(AT_FDCWD, path)) return OSErr{fnfErr};
  auto node = NodeAtPath(path);
  // A dirNFErr from the lookup is reported as fnfErr: the child does not exist.
  if (!node) return node.error() == dirNFErr ? OSErr{fnfErr} : node.error();
  // Only children on the folder's own volume are remembered; a mount point's contents belong to
  // another volume.
  if (node->volume == folder.volume) RememberNode(*node, folder.id);
  return node;
}

Result<Node> ChildByToolboxName(const Node& folder, std::string_view macRoman) {
  auto leaf = LinuxNameFromToolbox(macRoman);
  if (!leaf) return OSErr{bdNamErr};
  auto node = ChildByLinuxName(folder, *leaf);
  if (node || node.error() != fnfErr) return node;
  // When the direct name fails, an ID read from the name by ShortenedNameId is matched against the
  // folder snapshot's inodes.
  auto id = ShortenedNameId(macRoman);
  if (!id) return OSErr{fnfErr};
  auto snapshot = Snapshot(folder.volume, folder.id, folder.path, false);
  if (!snapshot) return OSErr{fnfErr};
  for (auto& e : (*snapshot)->entries) {
    if (NodeId(*folder.volume, folder.st.st_dev, e.ino) != *id) continue;
    auto found = ChildByLinuxName(folder, e.name);
    if (found && found->id == *id) return found;
  }
  return OSErr{fnfErr};
}

// Tries in order: a recent record with the same path, folders met this span, a current snapshot of
// the parent, and finally a stat. Returns 0 when none works, which MakeSpec turns into fnfErr.
uint32_t ParentId(const Node& node) {
  if (node.isRoot()) return fsRtParID;
  RecentNode* recent = RecentById(node.volume, node.id);
  // The path check skips a recent record that has the same ID but a different path.
  if (recent && recent->parentId && recent->node.path == node.path) return recent->parentId;
  std::string parentPath = ParentPath(node.path);
  if (auto id = MetFolderId(node.volume, parentPath)) return *id;
  if (FolderSnapshot* s = CurrentSnapshotAt(node.volume, parentPath)) return s->folderId;
  auto parent = ParentOf(node);
  return parent ? parent->id : 0;
}

Result<Node> ParentOf(const Node& node) {
  if (node.isRoot()) return OSErr{fnfErr};
  return NodeAtPath(ParentPath(node.path));
}

namespace {

// The entry `name` (a toolbox name) of `folder`, or where it would be.
Result<Resolved> ResolveLeaf(Node folder, std::string_view name) {
  // An existing entry gives its real Linux leaf. An absent one gives the converted name with no
  // node, and an unconvertible name or one longer than kSpecNameLimit gives bdNamErr.
  auto node = ChildByToolboxName(folder, name);
  if (node) {
    std::string leaf(node->leaf());
    return Resolved{std::move(folder), std::move(leaf), std::string(name), std::move(*node)};
  }
  if (node.error() != fnfErr) return node.error();
  auto leaf = LinuxNameFromToolbox(name);
  if (!leaf || name.size() > kSpecNameLimit) return OSErr{bdNamErr};
  return Resolved{std::move(folder), *leaf, std::string(name), std::nullopt};
}

}  // namespace

Result<Resolved> Resolve(SInt16 vRefNum, SInt32 dirID, ConstStr255Param name) {
  Volume* volume = VolumeByRefNum(vRefNum);
  if (!volume) return OSErr{nsvErr};
  std::string_view text = PascalView(name);
  Node current;
  auto colon = text.find(':');
  // "Disk:Folder:File" is a full path: the text before the first colon names the volume, and
  // vRefNum and dirID are ignored. A leading colon (colon == 0) makes the path relative.
  if (colon != std::string_view::npos && colon > 0) {
    volume = VolumeByName(text.substr(0, colon));
    if (!volume) return OSErr{nsvErr};
    auto root = NodeById(volume, fsRtDirID);
    if (!root) return root.error();
    current = *root;
    // The colon is kept, and the shared strip below removes it.
    text.remove_prefix(colon);
  } else if (dirID == fsRtParID) {
    auto root = NodeById(volume, fsRtDirID);
    if (!root) return root.error();
    auto volumeName = MacRomanFromUtf8(volume->name);
    if (!text.empty() && (!volumeName || text != *volumeName)) return OSErr{fnfErr};
    return Resolved{*root, "", std::string(text), *root};
  } else {
    // vRefNum and dirID both 0 mean the default directory; dirID 0 alone means the volume's root.
    auto folder = vRefNum == 0 && dirID == 0 ? DefaultDirectory()
                  : dirID == 0               ? NodeById(volume, fsRtDirID)
                                             : FolderById(volume, static_cast<uint32_t>(dirID));
    if (!folder) return folder.error();
    current = *folder;
  }
  if (text.starts_with(':')) text.remove_prefix(1);
  // An empty name resolves to the folder itself, with an empty leaf.
  if (text.empty()) return Resolved{current, "", "", current};
  // A name in the folder: the common case, with no path to split.
  if (text.find(':') == std::string_view::npos) return ResolveLeaf(std::move(current), text);
  std::vector<std::string_view> parts;
  // Splits on every colon, so "a::b" gives "a", "", "b". An empty part means the parent folder.
  for (;;) {
    auto next = text.find(':');
    parts.push_back(text.substr(0, next));
    if (next == std::string_view::npos) break;
    text.remove_prefix(next + 1);
  }
  // "a:b:" gives a, b, "" and then a, b. "::", after the first colon is stripped, gives "" and "",
  // then one empty part, which resolves to the parent.
  if (parts.back().empty()) parts.pop_back();  // a trailing ':' (there are two parts or more)

  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    Result<Node> next =
        parts[i].empty() ? ParentOf(current) : ChildByToolboxName(current, parts[i]);
    // bdNamErr is kept. Any other failure, or a file, in an inner part gives dirNFErr.
    if (!next) return next.error() == bdNamErr ? OSErr{bdNamErr} : OSErr{dirNFErr};
    if (!next->isFolder()) return OSErr{dirNFErr};
    current = std::move(*next);
  }
  std::string_view last = parts.back();
  // A last part left empty by a run of colons resolves to the parent of `current`.
  if (last.empty()) {
    auto parent = ParentOf(current);
    if (!parent) return OSErr{dirNFErr};
    return Resolved{current, "", "", *parent};
  }
  return ResolveLeaf(std::move(current), last);
}

OSErr CheckSpec(const FSSpec* spec) {
  if (!spec) return paramErr;
  // name[0] is the Pascal length byte and must be less than the field's size. With the 64-byte
  // FSSpec name, lengths up to 63 pass.
  return spec->name[0] < sizeof spec->name ? OSErr{noErr} : OSErr{bdNamErr};
}

Result<Node> NodeForSpec(const FSSpec* spec) {
  if (OSErr err = CheckSpec(spec); err != noErr) return err;
  // The item just listed, as its FSSpec names it.
  if (RecentNode* recent = RecentSpec(spec->vRefNum, spec->parID, spec->name)) return recent->node;
  auto resolved = Resolve(spec->vRefNum, spec->parID, spec->name);
  if (!resolved) return resolved.error();
  if (!resolved->node) return OSErr{fnfErr};
  return std::move(*resolved->node);
}

// Points into the recent cache when it can, to avoid a copy. Otherwise it fills `held` and points
// there.
Result<const Node*> NodeForSpec(const FSSpec* spec, Node* held) {
  if (OSErr err = CheckSpec(spec); err != noErr) return err;
  if (RecentNode* recent = RecentSpec(spec->vRefNum, spec->parID, spec->name)) {
    return &recent->node;
  }
  auto node = NodeForSpec(spec);
  if (!node) return node.error();
  *held = std::move(*node);
  return held;
}

namespace {

// An FSRef's hidden bytes: 'VtRf' (4), vRefNum (2), 0 (2), node ID (4), 0 (4), inode (8),
// device (8), zeros. Read in place, as MakeRef writes them: the record's size is fixed.
OSErr ReadRef(const FSRef* ref, Volume** volume, uint32_t* id) {
  if (!ref) return paramErr;
  static_assert(sizeof ref->hidden >= 32);
  if (GetBigEndian<4>(ref->hidden) != kRefMagic) return paramErr;
  const auto vRefNum = static_cast<int16_t>(GetBigEndian<2>(ref->hidden + 4));
  *id = static_cast<uint32_t>(GetBigEndian<4>(ref->hidden + 8));
  *volume = VolumeByRefNum(vRefNum);
  // A vRefNum of 0 is refused even when VolumeByRefNum resolves it. Only the magic, vRefNum and ID
  // are read back.
  if (!*volume || vRefNum == 0) return nsvErr;
  return noErr;
}

}  // namespace

Result<Node> NodeForRef(const FSRef* ref) {
  Volume* volume = nullptr;
  uint32_t id = 0;
  if (OSErr err = ReadRef(ref, &volume, &id); err != noErr) return err;
  return NodeById(volume, id);
}

Result<const Node*> NodeForRef(const FSRef* ref, Node* held) {
  Volume* volume = nullptr;
  uint32_t id = 0;
  if (OSErr err = ReadRef(ref, &volume, &id); err != noErr) return err;
  if (RecentNode* recent = RecentById(volume, id)) return &recent->node;
  auto node = NodeById(volume, id);
  if (!node) return node.error();
  *held = std::move(*node);
  return held;
}

void MakeRef(const Node& node, FSRef* ref) {
  static_assert(sizeof ref->hidden >= 32);
  // Zeroed first, so the bytes MakeRef does not set are always zero.
  std::memset(ref->hidden, 0, sizeof ref->hidden);
  // Written in place: refs are made for every listed item, a buffer each would be a waste.
  UInt8* out = ref->hidden;
  PutBigEndian<4>(out, kRefMagic);
  // Stored as 16 bits and read back as signed by ReadRef, so -1 goes to 0xFFFF and back to -1.
  PutBigEndian<2>(out + 4, static_cast<uint16_t>(node.volume->vRefNum));
  PutBigEndian<4>(out + 8, node.id);
  PutBigEndian<8>(out + 16, static_cast<uint64_t>(node.st.st_ino));
  PutBigEndian<8>(out + 24, static_cast<uint64_t>(node.st.st_dev));
}

std::string SpecName(const Node& node) {
  RecentNode* recent = RecentById(node.volume, node.id);
  // The cached spec name is used only while the cached record's path still matches.
  if (recent && !recent->specName.empty() && recent->node.path == node.path) {
    return recent->specName;
  }
  if (node.isRoot()) {
    auto name = MacRomanFromUtf8(node.volume->name);
    return name ? *name : std::string("Volume");
  }
  return SpecNameFromLinux(node.leaf(), node.id, node.isFolder());
}

uint32_t KnownParentId(const Resolved& resolved) {
  // 0 means the parent is unknown, and MakeSpec then works it out with ParentId.
  if (!resolved.node || resolved.node->isRoot() || resolved.leaf.empty()) return 0;
  if (resolved.parent.volume != resolved.node->volume) return 0;
  return resolved.parent.id;
}

OSErr MakeSpec(const Node& node, FSSpec* spec) {
  return MakeSpec(node, spec, 0);
}

OSErr MakeSpec(const Node& node, FSSpec* spec, uint32_t parentId) {
  spec->vRefNum = node.volume->vRefNum;
  spec->parID = static_cast<SInt32>(parentId ? parentId : ParentId(node));
  SetPascal(spec->name, sizeof spec->name, SpecName(node));
  // A parent ID of 0 gives fnfErr, though the spec is still filled in.
  return spec->parID == 0 ? fnfErr : noErr;
}

// Renames a path and every path below it. From "/a/b" to "/x", "/a/b/c" becomes "/x/c", and the
// '/' check leaves "/a/bc" alone.
void NotePathChange(Volume* volume, const std::string& from, const std::string& to) {
  for (auto& [id, path] : volume->paths) {
    if (path == from) {
      path = to;
    } else if (path.size() > from.size() && path.starts_with(from) && path[from.size()] == '/') {
      path = to + path.substr(from.size());
    }
  }
}

bool IsLocked(const Node& node) {
  // A regular file is locked only when no write bit is set, so 0444 is locked and 0644 is not. The
  // root is never locked, and other items take the flag from their sidecar.
  if (S_ISREG(node.st.st_mode)) return (node.st.st_mode & 0222) == 0;
  if (node.isRoot()) return false;
  return SidecarOf(node).locked;
}

UTCDateTime UtcDate(const timespec& t) {
  UTCDateTime out{};
  // Dates before the toolbox epoch give all zeros. highSeconds takes bits 32 to 47, and the
  // fraction is in 1/65536 seconds, so 500,000,000 ns gives 32768.
  int64_t seconds = static_cast<int64_t>(t.tv_sec) + tb::kMacEpochOffset;
  if (seconds < 0) return out;
  out.highSeconds = static_cast<UInt16>(seconds >> 32);
  out.lowSeconds = static_cast<UInt32>(seconds);
  out.fraction = static_cast<UInt16>((static_cast<uint64_t>(t.tv_nsec) << 16) / 1'000'000'000);
  return out;
}

// Creation: the original platform's date when a sidecar carries one, else the file system's.
timespec Created(const timespec& birth, const SidecarSummary& meta) {
  if (meta.created) return {static_cast<time_t>(*meta.created) + 946684800, 0};
  return birth;
}

namespace {

// What the sidecar holds, read now.
SidecarSummary ReadSidecarOf(const Node& node) {
  // A snapshot taken within a timestamp tick of a change may have missed a sidecar.
  FolderSnapshot* s = CurrentSnapshotAt(node.volume, ParentPath(node.path));
  // The snapshot is used only when it is not racy and its entry has the same inode; otherwise the
  // sidecar is read from disk.
  if (s && !s->racy) {
    const auto* entry = s->find(node.leaf());
    if (entry && entry->ino == node.st.st_ino) {
      // The snapshot knows there is no sidecar, so the summary is empty with no read.
      if (!entry->hasSidecar) return {};
      return s->sidecarOf(*entry);
    }
  }
  return ReadSidecarSummary(node.path);
}

}  // namespace

SidecarSummary SidecarOf(const Node& node) {
  if (node.isRoot()) return {};
  RecentNode* recent = RecentById(node.volume, node.id);
  // A recent record at a different path is ignored. Otherwise the summary read is cached on the
  // record.
  if (recent && recent->node.path != node.path) recent = nullptr;
  if (recent && recent->sidecar) return *recent->sidecar;
  SidecarSummary summary = ReadSidecarOf(node);
  if (recent) recent->sidecar = summary;
  return summary;
}

bool IsMountPoint(const Node& node) {
  // The root and "/" are excluded. A folder whose parent is on another device is a mount point.
  if (!node.isFolder() || node.isRoot() || node.path == "/") return false;
  struct stat parent;
  if (lstat(ParentPath(node.path).c_str(), &parent) != 0) return false;
  return parent.st_dev != node.st.st_dev;
}

}  // namespace tb::files
