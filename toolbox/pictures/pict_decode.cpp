// Reading a version-2 picture made from a bitmap: the frame, then opcodes up to the end one;
// every count is bounded by what is left, and an opcode this reader does not know ends the
// picture as nothing rather than being guessed at.
#include <algorithm>

#include "toolbox/core/byte_codec.h"
#include "toolbox/host/PictureView.h"

namespace tb::pictures {
namespace {

constexpr int kMaxSide = 4096;

struct Frame {
  int16_t top = 0, left = 0, bottom = 0, right = 0;
};

bool ReadRect(core::ByteReader& in, Frame* r) {
  return in.ReadS16(&r->top) && in.ReadS16(&r->left) && in.ReadS16(&r->bottom) &&
         in.ReadS16(&r->right);
}

// PackBits into exactly `out.size()` bytes; false when the run does not fill it exactly.
bool UnpackBits(std::span<const uint8_t> packed, std::span<uint8_t> out) {
  size_t in = 0, at = 0;
  while (in < packed.size()) {
    auto flag = static_cast<int8_t>(packed[in++]);
    if (flag >= 0) {
      size_t count = static_cast<size_t>(flag) + 1;
      if (in + count > packed.size() || at + count > out.size()) return false;
      std::copy_n(packed.begin() + static_cast<ptrdiff_t>(in), count, out.begin() + at);
      in += count;
      at += count;
    } else if (flag != -128) {
      size_t count = static_cast<size_t>(1 - flag);
      if (in >= packed.size() || at + count > out.size()) return false;
      std::fill_n(out.begin() + static_cast<ptrdiff_t>(at), count, packed[in++]);
      at += count;
    }
  }
  return at == out.size();
}

bool DirectBits(core::ByteReader& in, const Frame& frame, Pixels* pixels) {
  uint32_t base = 0, packSize = 0, hRes = 0, vRes = 0, planeBytes = 0, table = 0, reserved = 0;
  uint16_t rowBytes = 0, version = 0, packType = 0, pixelType = 0, pixelSize = 0, count = 0,
           componentSize = 0, mode = 0;
  Frame bounds, source, destination;
  if (!in.ReadU32(&base) || !in.ReadU16(&rowBytes) || !ReadRect(in, &bounds) ||
      !in.ReadU16(&version) || !in.ReadU16(&packType) || !in.ReadU32(&packSize) ||
      !in.ReadU32(&hRes) || !in.ReadU32(&vRes) || !in.ReadU16(&pixelType) ||
      !in.ReadU16(&pixelSize) || !in.ReadU16(&count) || !in.ReadU16(&componentSize) ||
      !in.ReadU32(&planeBytes) || !in.ReadU32(&table) || !in.ReadU32(&reserved) ||
      !ReadRect(in, &source) || !ReadRect(in, &destination) || !in.ReadU16(&mode)) {
    return false;
  }
  if (!(rowBytes & 0x8000) || packType != 4 || pixelSize != 32 || componentSize != 8 ||
      (count != 3 && count != 4)) {
    return false;
  }
  int width = bounds.right - bounds.left;
  int height = bounds.bottom - bounds.top;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  if (destination.right - destination.left != width ||
      destination.bottom - destination.top != height) {
    return false;  // scaling is not something a bitmap's picture asks for
  }
  size_t stored = static_cast<size_t>(rowBytes & 0x3FFF);
  if (stored < static_cast<size_t>(width) * 4) return false;
  // Every row takes at least its byte count: a height the data cannot hold is refused before
  // anything is allocated for it.
  if (static_cast<size_t>(height) > in.remaining()) return false;
  std::vector<uint8_t> row(static_cast<size_t>(width) * count);
  // When an alpha component is stored it comes first, then red, green, blue.
  size_t red = count == 4 ? 1 : 0;
  for (int y = 0; y < height; ++y) {
    size_t length = 0;
    if (stored > 250) {
      uint16_t n = 0;
      if (!in.ReadU16(&n)) return false;
      length = n;
    } else {
      uint8_t n = 0;
      if (!in.ReadU8(&n)) return false;
      length = n;
    }
    std::span<const uint8_t> packed;
    if (!in.ReadBytes(length, &packed) || !UnpackBits(packed, row)) return false;
    int py = destination.top - frame.top + y;
    if (py < 0 || py >= pixels->height) continue;
    for (int x = 0; x < width; ++x) {
      int px = destination.left - frame.left + x;
      if (px < 0 || px >= pixels->width) continue;
      uint8_t* out = &pixels->rgb[(static_cast<size_t>(py) * pixels->width + px) * 3];
      for (size_t c = 0; c < 3; ++c) out[c] = row[(red + c) * width + x];
    }
  }
  return true;
}

bool Decode(std::span<const uint8_t> bytes, Pixels* pixels) {
  core::ByteReader in(bytes);
  uint16_t size = 0, opcode = 0, versionData = 0;
  Frame frame;
  if (!in.ReadU16(&size) || !ReadRect(in, &frame)) return false;
  if (!in.ReadU16(&opcode) || opcode != 0x0011 || !in.ReadU16(&versionData) ||
      versionData != 0x02FF) {
    return false;
  }
  int width = frame.right - frame.left;
  int height = frame.bottom - frame.top;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  pixels->width = width;
  pixels->height = height;
  pixels->rgb.assign(static_cast<size_t>(width) * height * 3, 0xFF);
  for (;;) {
    if (in.position() % 2 && !in.Skip(1)) return false;  // opcodes start on even offsets
    if (!in.ReadU16(&opcode)) return false;
    switch (opcode) {
      case 0x0000:  // no operation
      case 0x001E:  // default highlight
        break;
      case 0x00FF:
        return true;
      case 0x0C00:  // header
        if (!in.Skip(24)) return false;
        break;
      case 0x0001: {  // clip region: its size counts itself
        uint16_t regionSize = 0;
        if (!in.ReadU16(&regionSize) || regionSize < 10 || !in.Skip(regionSize - 2u)) return false;
        break;
      }
      case 0x00A0:  // short comment
        if (!in.Skip(2)) return false;
        break;
      case 0x00A1: {  // long comment
        uint16_t kind = 0, length = 0;
        if (!in.ReadU16(&kind) || !in.ReadU16(&length) || !in.Skip(length)) return false;
        break;
      }
      case 0x009A:
        if (!DirectBits(in, frame, pixels)) return false;
        break;
      default:
        return false;
    }
  }
}

}  // namespace

Pixels DecodePicture(std::span<const uint8_t> bytes) {
  Pixels pixels;
  try {
    if (Decode(bytes, &pixels)) return pixels;
  } catch (const std::bad_alloc&) {
  }
  return {};
}

}  // namespace tb::pictures
