/*
 * Converts between a resource fork's bytes and the ResourceMap model. A fork begins with four
 * 32-bit words: data offset, map offset, data length and map length. ReadForkLayout checks these
 * against the fork's size, and ParseMap walks the map's type list and reference lists. For each
 * resource, ParseMap either reads its bytes from the data area or, for a map read alone, records
 * only where they are so that ResourceDataExtent can bound the read later. SerializeResourceFork
 * writes the data area first and the map after it, then patches the header words into both once
 * the sizes are known.
 */
#include "toolbox/resources/resource_map.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include <MacErrors.h>
#include "toolbox/core/byte_codec.h"

namespace tb::resources {
namespace {

constexpr size_t kHeaderSize = 16;
constexpr size_t kDataStart = 256;
constexpr size_t kMapHeaderSize = 28;  // header copy, next map, file ref, attributes, offsets
constexpr size_t kTypeEntrySize = 8;
constexpr size_t kRefEntrySize = 12;
constexpr UInt16 kNoName = 0xFFFF;

struct Range {
  size_t begin, end;
};

// One reference-list entry: ID, name offset, attributes, data offset, reserved handle. Without
// `data` (a map read alone) the data's place is kept, checked to hold its length word.
OSErr ReadResource(core::ByteReader& refs, const core::ByteReader& names,
                   const core::ByteReader* data, const ForkLayout& layout, Resource* res) {
  uint16_t nameOffset = 0;
  uint32_t attributesAndOffset = 0;  // attributes (1), then a 24-bit data offset
  if (!refs.ReadS16(&res->id) || !refs.ReadU16(&nameOffset) ||
      !refs.ReadU32(&attributesAndOffset) || !refs.Skip(4)) {
    return mapReadErr;
  }
  // The top byte is the attributes, and the low 24 bits, taken below, are the data's place
  // relative to the data area. For example, 0x20000010 gives attributes 0x20 and place 16.
  res->attributes = static_cast<UInt8>(attributesAndOffset >> 24);

  if (nameOffset != kNoName) {
    // Name offsets count from the name list's start. Each name is a length byte followed by that
    // many bytes, and a zero length leaves the resource unnamed.
    auto name = names.SliceAt(nameOffset);
    uint8_t length = 0;
    std::span<const uint8_t> text;
    if (!name || !name->ReadU8(&length) || !name->ReadBytes(length, &text)) return mapReadErr;
    if (length > 0) res->name.emplace(reinterpret_cast<const char*>(text.data()), length);
  }
  const uint32_t place = attributesAndOffset & 0xFFFFFF;
  if (!data) {
    // Only the four-byte length word is proved to fit now: with dataLength 100, place 96 is
    // accepted and 97 refused. The body is bounded when it is loaded.
    if (place > layout.dataLength || layout.dataLength - place < 4) return mapReadErr;
    res->unread = place;
    return noErr;
  }
  auto body = data->SliceAt(place);
  uint32_t length = 0;
  std::span<const uint8_t> bytes;
  // The length word and the bytes after it must lie inside the data area slice, or the whole map
  // is rejected.
  if (!body || !body->ReadU32(&length) || !body->ReadBytes(length, &bytes)) return mapReadErr;
  res->data.assign(bytes.begin(), bytes.end());
  return noErr;
}

// The model from the map, the fork's first bytes and, when given, its data area.
OSErr ParseMap(std::span<const unsigned char> prefix, const ForkLayout& layout,
               core::ByteReader map, const core::ByteReader* data, ResourceMap* out) {
  ResourceMap result;
  core::ByteReader in(prefix);
  std::span<const uint8_t> reserved;
  // The reserved bytes after the 16-byte header are optional here; a prefix too short to hold them
  // leaves them at their default.
  if (in.Skip(16) && in.ReadBytes(result.reserved.size(), &reserved)) {
    std::copy(reserved.begin(), reserved.end(), result.reserved.begin());
  }
  uint16_t typeList = 0, nameList = 0;
  // Bytes 22 to 27 of the map hold the attributes, the type list offset and the name list offset,
  // each 16 bits and relative to the map's start.
  if (!map.Seek(22) || !map.ReadU16(&result.attributes) || !map.ReadU16(&typeList) ||
      !map.ReadU16(&nameList)) {
    return mapReadErr;
  }
  // Reference-list offsets count from the type list's start.
  auto typeArea = map.SliceAt(typeList);
  const auto names = map.SliceAt(nameList);
  uint16_t lastType = 0;
  if (!typeArea || !names || !typeArea->ReadU16(&lastType)) return mapReadErr;
  // The stored word is the count minus one, with wraparound: 0 means one type and 0xFFFF means
  // none.
  const size_t typeCount = (size_t{lastType} + 1) & 0xFFFF;  // 0xFFFF: none
  auto typeEntries = typeArea->SliceAt(2, typeCount * kTypeEntrySize);
  if (!typeEntries) return mapReadErr;

  // Reference lists must lie inside the map and not overlap the type entries or each other,
  // which also bounds the number of resources by the map's size.
  std::vector<Range> used{{typeList, typeList + 2 + typeCount * kTypeEntrySize}};
  result.types.reserve(typeCount);
  for (size_t t = 0; t < typeCount; ++t) {
    ResourceType type;
    uint16_t lastResource = 0, refList = 0;
    if (!typeEntries->ReadU32(&type.type) || !typeEntries->ReadU16(&lastResource) ||
        !typeEntries->ReadU16(&refList)) {
      return mapReadErr;
    }
    // No wrap is applied here, so each type entry has from 1 to 65536 resources.
    const size_t count = size_t{lastResource} + 1;
    auto refs = typeArea->SliceAt(refList, count * kRefEntrySize);
    if (!refs) return mapReadErr;
    // Ranges are in map offsets: a reference list at refList 10 holding 2 entries takes
    // typeList+10 up to typeList+34.
    used.push_back({typeList + size_t{refList}, typeList + refList + count * kRefEntrySize});

    type.resources.resize(count);
    for (Resource& res : type.resources) {
      if (OSErr err = ReadResource(*refs, *names, data, layout, &res); err != noErr) return err;
    }
    result.types.push_back(std::move(type));
  }

  // After sorting by start, any range that begins before its predecessor ends is an overlap, so
  // 40–64 followed by 60–72 rejects the map.
  std::sort(used.begin(), used.end(), [](Range a, Range b) { return a.begin < b.begin; });
  for (size_t i = 1; i < used.size(); ++i) {
    if (used[i].begin < used[i - 1].end) return mapReadErr;
  }
  *out = std::move(result);
  return noErr;
}

}  // namespace

OSErr ReadForkLayout(std::span<const unsigned char> prefix, uint64_t forkSize, ForkLayout* out) {
  core::ByteReader in(prefix);
  ForkLayout layout;
  if (!in.ReadU32(&layout.dataOffset) || !in.ReadU32(&layout.mapOffset) ||
      !in.ReadU32(&layout.dataLength) || !in.ReadU32(&layout.mapLength)) {
    return mapReadErr;
  }
  // Written as a subtraction so that offset plus length cannot overflow. For a 1000-byte fork,
  // offset 900 with length 100 fits and length 101 does not.
  auto inside = [&](uint64_t offset, uint64_t length) {
    return offset <= forkSize && length <= forkSize - offset;
  };
  if (!inside(layout.dataOffset, layout.dataLength) || !inside(layout.mapOffset, layout.mapLength))
    return mapReadErr;
  // Neither area may start inside the 16-byte header, and the map must hold at least its 28-byte
  // header plus the type count word.
  if (layout.dataOffset < kHeaderSize || layout.mapOffset < kHeaderSize) return mapReadErr;
  if (layout.mapLength < kMapHeaderSize + 2) return mapReadErr;
  *out = layout;
  return noErr;
}

OSErr ParseResourceFork(std::span<const unsigned char> fork, ResourceMap* out) {
  if (!out) return paramErr;
  ForkLayout layout;
  if (OSErr err = ReadForkLayout(fork, fork.size(), &layout); err != noErr) return err;
  core::ByteReader in(fork);
  const auto data = in.SliceAt(layout.dataOffset, layout.dataLength);
  const auto map = in.SliceAt(layout.mapOffset, layout.mapLength);
  if (!data || !map) return mapReadErr;
  // The prefix passed on is the fork's first kForkPrefix bytes or the whole fork, whichever is
  // shorter, matching what a read-only open reads.
  return ParseMap(fork.first(std::min(fork.size(), kForkPrefix)), layout, *map, &*data, out);
}

OSErr ParseResourceMap(std::span<const unsigned char> prefix, const ForkLayout& layout,
                       std::span<const unsigned char> map, ResourceMap* out) {
  // The map must be exactly as long as the layout says, since ParseMap bounds all offsets by it.
  if (!out || map.size() != layout.mapLength) return paramErr;
  return ParseMap(prefix, layout, core::ByteReader(map), nullptr, out);
}

OSErr ResourceDataExtent(const ForkLayout& layout, uint32_t place,
                         std::span<const unsigned char, 4> lengthWord, uint64_t* offset,
                         uint32_t* length) {
  core::ByteReader in(lengthWord);
  uint32_t n = 0;
  if (!in.ReadU32(&n)) return mapReadErr;
  // The body must fit after the length word: with dataLength 100 and place 90, n may be up to 6.
  // The returned offset is absolute in the fork and skips the word.
  if (place > layout.dataLength || layout.dataLength - place < 4 ||
      n > layout.dataLength - place - 4) {
    return mapReadErr;
  }
  *offset = uint64_t{layout.dataOffset} + place + 4;
  *length = n;
  return noErr;
}

std::optional<std::vector<unsigned char>> SerializeResourceFork(const ResourceMap& map) {
  std::vector<const ResourceType*> types;
  for (const auto& type : map.types) {
    // Empty types are left out, since the count-minus-one word cannot store zero resources; counts
    // above 65536 do not fit that word.
    if (type.resources.empty()) continue;
    if (type.resources.size() > 0x10000) return std::nullopt;
    types.push_back(&type);
  }
  if (types.size() > 0x10000) return std::nullopt;

  core::ByteWriter fork;
  fork.PutZeros(kHeaderSize);  // patched at the end
  // The reserved bytes follow the header. Data offsets below are measured from kDataStart, the
  // value written into the header's first word.
  fork.PutBytes(map.reserved);

  // Data area: each resource's length and bytes, in map order.
  std::vector<size_t> dataOffsets;
  for (const auto* type : types) {
    for (const auto& res : type->resources) {
      if (res.unread) return std::nullopt;  // its data is not here to write
      // Offsets are relative to the data area's start and must fit 24 bits, since they share a
      // word with the attributes.
      const size_t offset = fork.size() - kDataStart;
      if (offset > 0xFFFFFF || res.data.size() > 0xFFFFFFFFu) return std::nullopt;
      dataOffsets.push_back(offset);
      fork.PutU32(static_cast<UInt32>(res.data.size()));
      fork.PutBytes(res.data);
    }
  }
  const size_t dataLength = fork.size() - kDataStart;
  const size_t mapOffset = fork.size();
  if (mapOffset > 0xFFFFFFFFu) return std::nullopt;

  core::ByteWriter m;
  m.PutZeros(22);  // header copy, next map, file reference
  m.PutU16(map.attributes);
  // The type list starts right after the 28-byte map header, so its offset is always
  // kMapHeaderSize.
  m.PutU16(kMapHeaderSize);
  m.PutU16(0);                                         // name-list offset, patched below
  m.PutU16(static_cast<UInt16>(types.size() - 1));     // 0xFFFF when there are none
  // Reference lists follow the type entries: with two types the first list begins at 2 + 2 × 8 =
  // 18 from the type list, and each type advances it by 12 bytes per resource.
  size_t refList = 2 + types.size() * kTypeEntrySize;  // from the type list's start
  for (const auto* type : types) {
    if (refList > 0xFFFF) return std::nullopt;
    m.PutU32(type->type);
    m.PutU16(static_cast<UInt16>(type->resources.size() - 1));
    m.PutU16(static_cast<UInt16>(refList));
    refList += type->resources.size() * kRefEntrySize;
  }
  core::ByteWriter names;
  size_t index = 0;
  for (const auto* type : types) {
    for (const auto& res : type->resources) {
      m.PutU16(static_cast<UInt16>(res.id));
      if (res.name && !res.name->empty()) {
        // A name offset must stay below kNoName so it cannot be mistaken for no name. Longer names
        // are cut to 255 bytes, the most a length byte holds.
        if (names.size() >= kNoName) return std::nullopt;
        m.PutU16(static_cast<UInt16>(names.size()));
        const size_t length = std::min<size_t>(res.name->size(), 255);
        names.PutU8(static_cast<UInt8>(length));
        names.PutBytes({reinterpret_cast<const UInt8*>(res.name->data()), length});
      } else {
        m.PutU16(kNoName);
      }
      // dataOffsets was filled in this same type-then-resource order, so index pairs each
      // reference with its data.
      m.PutU32(UInt32{res.attributes} << 24 | static_cast<UInt32>(dataOffsets[index++]));
      m.PutU32(0);  // reserved handle
    }
  }
  if (m.size() > 0xFFFF) return std::nullopt;
  // The name list begins where the reference lists end, so its offset is the map's size before the
  // names are appended.
  m.PatchU16(26, static_cast<UInt16>(m.size()));
  m.PutBytes(names.bytes());

  const UInt32 header[4] = {static_cast<UInt32>(kDataStart), static_cast<UInt32>(mapOffset),
                            static_cast<UInt32>(dataLength), static_cast<UInt32>(m.size())};
  // The fork's header and the map's header copy both get the same four words: data offset, map
  // offset, data length and map length.
  for (size_t i = 0; i < 4; ++i) {
    fork.PatchU32(i * 4, header[i]);
    m.PatchU32(i * 4, header[i]);
  }
  fork.PutBytes(m.bytes());
  return fork.Take();
}

ResourceMap EmptyResourceMap() {
  // No types are added, so serializing this map gives a data area of length 0 and a type count
  // word of 0xFFFF.
  ResourceMap map;
  constexpr std::string_view kBlank = "This resource fork intentionally left blank   ";
  std::memcpy(map.reserved.data(), kBlank.data(), kBlank.size());  // a NUL follows
  return map;
}

}  // namespace tb::resources
