#include "toolbox/files/path_hints.h"

#include <mutex>

#include "toolbox/files/catalog.h"
#include "toolbox/files/volumes.h"

namespace tb::files {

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
  if (path.empty() || path[0] != '/' || dirID < 16) return;
  try {
    std::lock_guard lock(FilesMutex());
    Volume* volume = VolumeByRefNum(vRefNum);
    if (!volume || volume == SystemDisk() || vRefNum == 0) return;
    auto known = volume->paths.find(static_cast<uint32_t>(dirID));
    if (known != volume->paths.end() && known->second != path) {
      // An entry this process met itself stays when it still holds.
      auto node = NodeAtPath(known->second);
      if (node && node->id == static_cast<uint32_t>(dirID)) return;
    }
    volume->paths[static_cast<uint32_t>(dirID)] = path;
  } catch (...) {
  }
}

}  // namespace tb::files
