// The classic resource-fork format: parsing a fork's bytes into a model and writing it back.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <MacTypes.h>

namespace tb::resources {

// Map attributes.
enum : UInt16 { kMapReadOnly = 0x80, kMapCompact = 0x40, kMapChanged = 0x20 };
// Resource attributes.
enum : UInt8 {
  kResSysHeap = 0x40,
  kResPurgeable = 0x20,
  kResLocked = 0x10,
  kResProtected = 0x08,
  kResPreload = 0x04,
  kResChanged = 0x02,
};

struct Resource {
  SInt16 id = 0;
  std::optional<std::string> name;  // Mac Roman bytes; never empty when present
  UInt8 attributes = 0;
  std::vector<unsigned char> data;
  // In a map read without its data (ParseResourceMap): where the data lies, its length word
  // first, from the data area's start; `data` is empty until it is read.
  std::optional<uint32_t> unread{};
};

struct ResourceType {
  ResType type = 0;
  std::vector<Resource> resources;
};

// Bytes 16..255 of a fork: reserved for the system (112) and the application (128).
using ReservedArea = std::array<unsigned char, 240>;

struct ResourceMap {
  UInt16 attributes = 0;
  std::vector<ResourceType> types;
  ReservedArea reserved{};
};

// noErr and the model, or mapReadErr for anything that is not a sound resource fork
// (an empty fork included: it holds no map).
OSErr ParseResourceFork(std::span<const unsigned char> fork, ResourceMap* out);

// A fork read in parts: its header and reserved areas (the first kForkPrefix bytes, or all of a
// shorter fork) tell where its map and data lie.
constexpr size_t kForkPrefix = 256;
struct ForkLayout {
  uint32_t dataOffset = 0, mapOffset = 0, dataLength = 0, mapLength = 0;
};
// noErr and where the parts lie, or mapReadErr when they do not lie inside a fork of `forkSize`.
OSErr ReadForkLayout(std::span<const unsigned char> prefix, uint64_t forkSize, ForkLayout* out);
// The model from the fork's first bytes and its map alone, each resource's data left unread
// (Resource::unread), so that a large file opened for one resource is not read whole. A
// resource's place is checked here, its length when its data is read (ReadResourceData).
OSErr ParseResourceMap(std::span<const unsigned char> prefix, const ForkLayout& layout,
                       std::span<const unsigned char> map, ResourceMap* out);
// Where an unread resource's data lies in the fork, from its length word (`lengthWord`, the 4
// bytes at its place): noErr and the fork offset and length of its bytes, or mapReadErr when
// they pass the data area.
OSErr ResourceDataExtent(const ForkLayout& layout, uint32_t place,
                         std::span<const unsigned char, 4> lengthWord, uint64_t* offset,
                         uint32_t* length);

// The fork's bytes: header, reserved areas, data from offset 256, then the map.
// Fails (nothing) when the data grows past what 24-bit offsets can address, or when a
// resource's data was never read.
std::optional<std::vector<unsigned char>> SerializeResourceFork(const ResourceMap& map);

// The model of the 286-byte fork the original platform writes for a new resource file.
ResourceMap EmptyResourceMap();

}  // namespace tb::resources
