// For screen drivers: the pixels behind an IconRef, as an 'icns' icon family to draw from.
#pragma once

#include <IconServices.h>

#include <cstdint>
#include <span>

namespace tb::icons {

// The 'icns' family of a live IconRef (empty for an invalid one); valid while the caller
// holds a reference.
std::span<const uint8_t> FamilyData(IconRef icon);
// The registered icon of (creator, type), or a system icon, without a new reference.
bool Lookup(OSType creator, OSType type, IconRef* out);

}  // namespace tb::icons
