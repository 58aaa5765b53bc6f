// The flat byte form of a descriptor tree, as it travels between processes.
//
//   header:  'VAED' (4), version 1 (2), reserved 0 (2), then one node
//   node:    type (4), then
//            list/record: item count (4), items
//            Apple event: attribute count (4), attributes, parameter count (4), parameters
//            other types: data length (4), data (typeNull: length 0)
//   item:    keyword (4; 0 in a plain list), node
//
// Numbers are big-endian; item data is kept as the descriptor holds it. Readers accept only
// this exact form (no trailing bytes, bounded nesting), so bytes from another process can
// never make a malformed tree.
#include "toolbox/appleevents/storage.h"
#include "toolbox/core/byte_codec.h"

namespace tb::ae {
namespace {

constexpr uint32_t kMagic = 'VAED';
constexpr uint16_t kVersion = 1;
constexpr size_t kSmallestItem = 12;  // keyword, type, length

void PutNode(core::ByteWriter& out, DescType type, const OpaqueAEDataStorage* data);

void PutItems(core::ByteWriter& out, const std::vector<Item>& items, bool keyed) {
  out.PutU32(static_cast<uint32_t>(items.size()));
  for (const Item& item : items) {
    out.PutU32(keyed ? item.key : 0);
    PutNode(out, item.value.type, item.value.data.get());
  }
}

void PutNode(core::ByteWriter& out, DescType type, const OpaqueAEDataStorage* data) {
  static const OpaqueAEDataStorage kEmpty;
  if (!data) data = &kEmpty;
  out.PutU32(type);
  if (type == typeAppleEvent) PutItems(out, data->attributes, true);
  if (IsContainer(type)) {
    PutItems(out, data->items, IsKeyed(type));
  } else if (type == typeNull) {
    out.PutU32(0);
  } else {
    out.PutU32(static_cast<uint32_t>(data->bytes.size()));
    out.PutBytes(data->bytes);
  }
}

bool ReadItems(core::ByteReader& in, int depth, bool keyed, std::vector<Item>* items);

bool ReadNode(core::ByteReader& in, int depth, Value* out) {
  uint32_t type;
  if (!in.ReadU32(&type)) return false;
  if (type == typeNull) {
    uint32_t length;
    if (!in.ReadU32(&length) || length != 0) return false;
    *out = Value();
    return true;
  }
  auto data = std::make_unique<OpaqueAEDataStorage>();
  if (IsContainer(type)) {
    if (depth >= kMaxNesting) return false;
    if (type == typeAppleEvent && !ReadItems(in, depth + 1, true, &data->attributes)) return false;
    if (!ReadItems(in, depth + 1, IsKeyed(type), &data->items)) return false;
  } else {
    uint32_t length;
    std::span<const uint8_t> bytes;
    if (!in.ReadU32(&length) || !in.ReadBytes(length, &bytes)) return false;
    data->bytes.assign(bytes.begin(), bytes.end());
  }
  *out = Value(type, std::move(data));
  return true;
}

bool ReadItems(core::ByteReader& in, int depth, bool keyed, std::vector<Item>* items) {
  uint32_t count;
  // Bounded by what is left before anything is reserved for it.
  if (!in.ReadU32(&count) || count > in.remaining() / kSmallestItem) return false;
  items->reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    Item item;
    if (!in.ReadU32(&item.key)) return false;
    if (!keyed && item.key != 0) return false;
    if (!ReadNode(in, depth, &item.value)) return false;
    items->push_back(std::move(item));
  }
  return true;
}

}  // namespace

std::vector<uint8_t> Serialize(const AEDesc& desc) {
  core::ByteWriter out;
  out.PutU32(kMagic);
  out.PutU16(kVersion);
  out.PutU16(0);
  PutNode(out, desc.descriptorType, desc.dataHandle);
  return out.Take();
}

OSErr Deserialize(std::span<const uint8_t> bytes, AEDesc* out) {
  if (!out) return paramErr;
  *out = {typeNull, nullptr};
  return Guarded([&]() -> OSErr {
    core::ByteReader in(bytes);
    uint32_t magic;
    uint16_t version, reserved;
    if (!in.ReadU32(&magic) || magic != kMagic) return OSErr{errAECorruptData};
    if (!in.ReadU16(&version) || !in.ReadU16(&reserved) || version != kVersion || reserved != 0) {
      return OSErr{errAECorruptData};
    }
    Value value;
    if (!ReadNode(in, 0, &value) || in.remaining() != 0) return OSErr{errAECorruptData};
    Release(std::move(value), out);
    return OSErr{noErr};
  });
}

}  // namespace tb::ae
