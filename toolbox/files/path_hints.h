// Folders by ID across processes. Outside the system disk an ID is known only to a process that
// has met the folder's path, so a process sending items to another tells it the paths of their
// folders; the receiver keeps them as hints, checked against the folder's inode before any use.
#pragma once

#include <optional>
#include <string>

#include <MacTypes.h>

namespace tb::files {

// The path of a folder this process knows by ID, on a volume other than the system disk (whose
// IDs every process can find by itself); nothing otherwise.
std::optional<std::string> FolderPathHint(SInt16 vRefNum, SInt32 dirID);
// Remembers an absolute path for the ID; used only if the folder there has that ID.
void NoteFolderPathHint(SInt16 vRefNum, SInt32 dirID, const std::string& path);

}  // namespace tb::files
