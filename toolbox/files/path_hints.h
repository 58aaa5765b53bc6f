// Folders by ID across processes. Outside the system disk an ID is known only to a process that
// has met the folder's path, so a process sending items to another tells it the paths of their
// folders. The receiver keeps a bounded number of them as hints: only the real path of a folder
// that has the ID at that moment, checked again at each use and dropped once it no longer holds.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <MacTypes.h>
#include "toolbox/files/catalog.h"

namespace tb::files {

// The path of a folder this process knows by ID, on a volume other than the system disk (whose
// IDs every process can find by itself); nothing otherwise.
std::optional<std::string> FolderPathHint(SInt16 vRefNum, SInt32 dirID);
// Keeps `path` for the ID when it is the real path of a folder with that ID; the oldest hint
// goes when the most are kept.
void NoteFolderPathHint(SInt16 vRefNum, SInt32 dirID, const std::string& path);
// The folder of an ID the catalog does not know, from a hint that still holds.
Result<Node> NodeFromPathHint(Volume* volume, uint32_t id);

// How many hints are kept at most (tests lower it); returns the former bound.
size_t SetPathHintLimit(size_t limit);
size_t KeptPathHints();

}  // namespace tb::files
