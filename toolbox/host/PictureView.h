// For screen drivers: the pixels of a picture ('PICT' data, as a picture control holds it), so
// that a driver can draw it without reading the format itself.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tb::pictures {

struct Pixels {
  int width = 0;  // the picture's frame
  int height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows top to bottom; white where nothing drew
};

// A version-2 picture whose opcodes are those a bitmap needs (header, default highlight, clip
// region, comments, direct bits with 32-bit pixels packed by component). Anything else, a frame
// larger than 4096 pixels a side, or data that runs short, decodes as nothing (empty pixels).
Pixels DecodePicture(std::span<const uint8_t> bytes);

}  // namespace tb::pictures
