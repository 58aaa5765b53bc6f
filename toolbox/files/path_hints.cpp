/*
 * Keeps a bounded, oldest-first list of folder paths for (volume, ID) pairs, used when this
 * process can't otherwise find a folder by ID. A path is kept only when realpath and stat show it
 * is that folder's real path on that volume, and NodeFromPathHint checks it again at each use,
 * dropping it when it no longer holds. The entry points that change or count hints take
 * FilesMutex; NodeFromPathHint locks nothing itself.
 */
#include "toolbox/files/path_hints.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <mutex>

#include "toolbox/files/volumes.h"

namespace tb::files {
namespace {

struct Hint {
  Volume* volume;
  uint32_t id;
  std::string path;
};

struct Hints {
  std::deque<Hint> kept;  // oldest first
  size_t limit = 1024;
};

Hints& State() {
  // Allocated once and never freed, so it stays usable through static destruction.
  static auto* hints = new Hints;
  return *hints;
}

std::deque<Hint>::iterator Find(Volume* volume, uint32_t id) {
  auto& kept = State().kept;
  return std::find_if(kept.begin(), kept.end(),
                      [&](const Hint& h) { return h.volume == volume && h.id == id; });
}

// Whether `path` is the one real path of a folder with the ID on the volume: no other spelling
// of it (".", "..", doubled slashes, links on the way) is kept.
bool HoldsFor(Volume* volume, uint32_t id, const std::string& path) {
  char real[PATH_MAX];
  // Requiring realpath to equal the text rules out relative paths, ".", "..", doubled slashes and
  // symbolic links on the way.
  if (!realpath(path.c_str(), real) || path != real) return false;
  struct stat st;
  if (stat(real, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return VolumeForPath(path) == volume && NodeId(*volume, st.st_dev, st.st_ino) == id;
}

}  // namespace

std::optional<std::string> FolderPathHint(SInt16 vRefNum, SInt32 dirID) {
  try {
    std::lock_guard lock(FilesMutex());
    Volume* volume = VolumeByRefNum(vRefNum);
    if (!volume || volume == SystemDisk() || vRefNum == 0) return std::nullopt;
    auto folder = FolderById(volume, static_cast<uint32_t>(dirID));
    if (!folder) return std::nullopt;
    return folder->path;
  } catch (...) {
    return std::nullopt;
  }
}

void NoteFolderPathHint(SInt16 vRefNum, SInt32 dirID, const std::string& path) {
  // IDs below 16 are refused, as are paths that are empty, relative or too long for realpath's
  // buffer.
  if (path.empty() || path[0] != '/' || path.size() >= PATH_MAX || dirID < 16) return;
  try {
    std::lock_guard lock(FilesMutex());
    Volume* volume = VolumeByRefNum(vRefNum);
    if (!volume || volume == SystemDisk() || vRefNum == 0) return;
    auto id = static_cast<uint32_t>(dirID);
    // A folder this process met itself needs no hint while its entry holds.
    if (auto known = volume->paths.find(id); known != volume->paths.end() && known->second == path)
      return;
    if (!HoldsFor(volume, id, path)) return;
    Hints& hints = State();
    // A newer path for the same ID replaces the old hint and goes to the back. The front is
    // trimmed to make room, and a limit of 0 keeps nothing.
    if (auto found = Find(volume, id); found != hints.kept.end()) hints.kept.erase(found);
    while (!hints.kept.empty() && hints.kept.size() >= hints.limit) hints.kept.pop_front();
    if (hints.limit > 0) hints.kept.push_back({volume, id, path});
  } catch (...) {
  }
}

Result<Node> NodeFromPathHint(Volume* volume, uint32_t id) {
  auto found = Find(volume, id);
  if (found == State().kept.end()) return OSErr{fnfErr};
  auto node = NodeAtPath(found->path);
  if (node && node->volume == volume && node->id == id && node->isFolder()) return node;
  State().kept.erase(Find(volume, id));  // the folder there is another one now, or none
  return OSErr{fnfErr};
}

size_t SetPathHintLimit(size_t limit) {
  std::lock_guard lock(FilesMutex());
  Hints& hints = State();
  size_t former = hints.limit;
  hints.limit = limit;
  while (hints.kept.size() > limit) hints.kept.pop_front();
  return former;
}

size_t KeptPathHints() {
  std::lock_guard lock(FilesMutex());
  return State().kept.size();
}

}  // namespace tb::files
