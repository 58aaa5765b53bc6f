#include "toolbox/files/finder_info.h"

#include <cstring>
#include <span>

#include "toolbox/core/byte_codec.h"

namespace tb::files {
namespace {

// Field widths of each 16-byte half, in order.
constexpr uint8_t kFileInfo[] = {4, 4, 2, 2, 2, 2};
constexpr uint8_t kFolderInfo[] = {2, 2, 2, 2, 2, 2, 2, 2};
constexpr uint8_t kFileExt[] = {2, 2, 2, 2, 1, 1, 2, 4};
constexpr uint8_t kFolderExt[] = {2, 2, 4, 1, 1, 2, 4};

// One 16-byte half: stored big-endian fields into host-order ones, and back. The half has a
// fixed size and the widths fill it exactly, so nothing is read past it; this runs for every
// listed item, so it reads in place rather than through a reader.
template <size_t N>
constexpr bool FillsHalf(const uint8_t (&widths)[N]) {
  size_t total = 0;
  for (uint8_t w : widths) total += w;
  return total == 16;
}
static_assert(FillsHalf(kFileInfo) && FillsHalf(kFolderInfo) && FillsHalf(kFileExt) &&
              FillsHalf(kFolderExt));

template <size_t N>
void ToHost(const uint8_t (&widths)[N], std::span<const uint8_t, 16> from, uint8_t* to) {
  const uint8_t* in = from.data();
  for (uint8_t w : widths) {
    if (w == 1) {
      *to = *in;
    } else if (w == 2) {
      const uint16_t v = static_cast<uint16_t>(in[0] << 8 | in[1]);
      std::memcpy(to, &v, 2);
    } else {
      const uint32_t v =
          uint32_t{in[0]} << 24 | uint32_t{in[1]} << 16 | uint32_t{in[2]} << 8 | in[3];
      std::memcpy(to, &v, 4);
    }
    in += w;
    to += w;
  }
}

template <size_t N>
void FromHost(const uint8_t (&widths)[N], const uint8_t* from, std::span<uint8_t, 16> to) {
  core::ByteWriter out;
  for (uint8_t w : widths) {
    uint16_t v16 = 0;
    uint32_t v32 = 0;
    if (w == 1) out.PutU8(*from);
    if (w == 2) {
      std::memcpy(&v16, from, 2);
      out.PutU16(v16);
    }
    if (w == 4) {
      std::memcpy(&v32, from, 4);
      out.PutU32(v32);
    }
    from += w;
  }
  std::memcpy(to.data(), out.bytes().data(), to.size());
}

}  // namespace

void FinderInfoToHost(const StoredFinderInfo& stored, bool isFolder, void* info16, void* ext16) {
  std::span<const uint8_t, 32> all(stored);
  if (info16) {
    auto* out = static_cast<uint8_t*>(info16);
    isFolder ? ToHost(kFolderInfo, all.first<16>(), out) : ToHost(kFileInfo, all.first<16>(), out);
  }
  if (ext16) {
    auto* out = static_cast<uint8_t*>(ext16);
    isFolder ? ToHost(kFolderExt, all.last<16>(), out) : ToHost(kFileExt, all.last<16>(), out);
  }
}

void FinderInfoFromHost(StoredFinderInfo& stored, bool isFolder, const void* info16,
                        const void* ext16) {
  std::span<uint8_t, 32> all(stored);
  if (info16) {
    auto* in = static_cast<const uint8_t*>(info16);
    isFolder ? FromHost(kFolderInfo, in, all.first<16>())
             : FromHost(kFileInfo, in, all.first<16>());
  }
  if (ext16) {
    auto* in = static_cast<const uint8_t*>(ext16);
    isFolder ? FromHost(kFolderExt, in, all.last<16>()) : FromHost(kFileExt, in, all.last<16>());
  }
}

}  // namespace tb::files
