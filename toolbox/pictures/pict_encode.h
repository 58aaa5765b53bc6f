// Writing a bitmap as a version-2 picture with one direct-bits opcode (the resource compiler's
// and the tests' side of the picture reader).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tb::pictures {

// `rgb`: 3 bytes a pixel, rows top to bottom. Empty for a size outside 1..4096 or pixels that
// do not match it.
std::vector<uint8_t> EncodePicture(int width, int height, std::span<const uint8_t> rgb);

// PackBits of one run of bytes.
std::vector<uint8_t> PackBits(std::span<const uint8_t> bytes);

}  // namespace tb::pictures
