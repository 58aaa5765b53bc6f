// Sidecar I/O: the AppleDouble file "._name" beside an item.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "toolbox/files/appledouble.h"

namespace tb::files {

// The shape of a sidecar's name ("._name"). No new item may take such a name (bdNamErr).
bool IsSidecarName(std::string_view leaf);
// Whether the entry `leaf` of the open folder `dirFd` (or AT_FDCWD with a path) is a sidecar:
// a "._" name on a regular file that starts with the AppleDouble magic. Any other entry of that
// shape (a folder, a link, a foreign file) is an ordinary item the user sees and handles.
// `type` is the directory entry's d_type when known.
bool IsSidecarEntry(int dirFd, std::string_view leaf, unsigned char type = 0);
std::string SidecarPath(std::string_view itemPath);

// What the catalog shows of a sidecar, read cheaply (header and Finder info only).
struct SidecarSummary {
  std::array<uint8_t, 32> finderInfo{};  // big-endian, as stored
  bool locked = false;
  uint64_t resourceForkLength = 0;
  std::optional<int32_t> created;  // file dates entry: seconds since 2000-01-01 GMT
};
// From "._leaf" inside the open folder `dirFd`; a missing or unreadable file reads as blank.
SidecarSummary ReadSidecarSummary(int dirFd, std::string_view leaf);
// IsSidecarEntry, and for a sidecar what it holds, in one reading of it: a folder's listing
// meets each sidecar as an entry of its own.
bool ReadSidecarEntry(int dirFd, std::string_view leaf, unsigned char type,
                      SidecarSummary* summary);
SidecarSummary ReadSidecarSummary(std::string_view itemPath);

// The whole sidecar; a missing or damaged file reads as an empty one.
appledouble::Sidecar LoadSidecar(std::string_view itemPath);
// Rewrites the sidecar through a temporary file and a rename, or removes it when empty.
OSErr StoreSidecar(std::string_view itemPath, const appledouble::Sidecar& sidecar);

// The sidecar follows its item: rename or remove it (a missing sidecar is fine).
OSErr MoveSidecar(std::string_view fromItemPath, std::string_view toItemPath);
void RemoveSidecar(std::string_view itemPath);
// Whether "._name" beside the item is an ordinary item, so that no sidecar can be written there.
bool SidecarNameTaken(std::string_view itemPath);
// For copies made outside the File Manager (the desktop's copy): the copy gets the metadata.
OSErr CopySidecar(std::string_view fromItemPath, std::string_view toItemPath);

// Writes a whole file through a temporary file in the same folder and a rename.
OSErr WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace tb::files
