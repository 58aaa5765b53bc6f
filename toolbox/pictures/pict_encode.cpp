/*
 * Writes an RGB bitmap as a version-2 picture in the form the picture reader accepts. It emits the
 * frame, then the version, header, highlight and clip-region opcodes, then one direct-bits opcode
 * and the end opcode. Each row is split into red, green and blue planes and compressed with
 * PackBits, which is also exported for use on its own.
 */
#include "toolbox/pictures/pict_encode.h"

#include "toolbox/core/byte_codec.h"

namespace tb::pictures {

std::vector<uint8_t> PackBits(std::span<const uint8_t> bytes) {
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < bytes.size()) {
    size_t run = 1;
    while (i + run < bytes.size() && run < 128 && bytes[i + run] == bytes[i]) ++run;
    if (run >= 2) {
      // A run of n equal bytes is written as 257 − n followed by the byte. A run of 5 gives 252,
      // which the reader takes as int8 −4 and expands to 1 − (−4) = 5 copies. n is capped at 128,
      // giving 129, which is −127.
      out.push_back(static_cast<uint8_t>(257 - run));
      out.push_back(bytes[i]);
      i += run;
      continue;
    }
    // Literal bytes up to the next run of two or more.
    size_t start = i, count = 0;
    // A literal stretch stops before any byte equal to the one after it, at 128 bytes, or at the
    // end. Its header is the count minus 1, so 3 literal bytes give 2.
    while (i < bytes.size() && count < 128 && !(i + 1 < bytes.size() && bytes[i + 1] == bytes[i])) {
      ++i;
      ++count;
    }
    if (count == 0) {  // a run of two starts right here but was cut by the 128 limit above
      ++i;
      count = 1;
    }
    out.push_back(static_cast<uint8_t>(count - 1));
    out.insert(out.end(), bytes.begin() + static_cast<ptrdiff_t>(start),
               bytes.begin() + static_cast<ptrdiff_t>(start + count));
  }
  return out;
}

std::vector<uint8_t> EncodePicture(int width, int height, std::span<const uint8_t> rgb) {
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096 ||
      rgb.size() != static_cast<size_t>(width) * height * 3) {
    return {};
  }
  core::ByteWriter out;
  auto rect = [&](int top, int left, int bottom, int right) {
    out.PutU16(static_cast<uint16_t>(top));
    out.PutU16(static_cast<uint16_t>(left));
    out.PutU16(static_cast<uint16_t>(bottom));
    out.PutU16(static_cast<uint16_t>(right));
  };
  out.PutU16(0);  // size, patched below (only its low 16 bits fit)
  rect(0, 0, height, width);
  out.PutU16(0x0011);
  out.PutU16(0x02FF);
  out.PutU16(0x0C00);
  out.PutU32(0xFFFE0000);
  out.PutU32(0x00480000);
  out.PutU32(0x00480000);
  rect(0, 0, height, width);
  out.PutU32(0);
  out.PutU16(0x001E);
  out.PutU16(0x0001);
  out.PutU16(10);
  rect(0, 0, height, width);
  out.PutU16(0x009A);
  out.PutU32(0x000000FF);
  // The high bit set on the next line marks a pixel map. Widths of 63 and up give rowBytes over
  // 250, so each row's packed length is written in 2 bytes, matching the reader's test.
  uint16_t rowBytes = static_cast<uint16_t>(width * 4);
  out.PutU16(static_cast<uint16_t>(rowBytes | 0x8000));
  rect(0, 0, height, width);
  out.PutU16(0);  // version
  out.PutU16(4);  // pack type: by component
  out.PutU32(0);  // pack size
  out.PutU32(0x00480000);
  out.PutU32(0x00480000);
  out.PutU16(16);  // pixel type: direct
  out.PutU16(32);
  out.PutU16(3);
  out.PutU16(8);
  out.PutU32(0);  // plane bytes
  out.PutU32(0);  // colour table
  out.PutU32(0);  // reserved
  rect(0, 0, height, width);
  rect(0, 0, height, width);
  out.PutU16(0);  // transfer mode: copy
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) {
        // Rows are planar: all red values of the row come first, then green, then blue. The green
        // value of pixel x sits at width + x.
        row[static_cast<size_t>(c) * width + x] = rgb[(static_cast<size_t>(y) * width + x) * 3 + c];
      }
    }
    std::vector<uint8_t> packed = PackBits(row);
    // Must use the same 250 threshold the reader applies to stored row bytes, or row lengths are
    // misread.
    if (rowBytes > 250) {
      out.PutU16(static_cast<uint16_t>(packed.size()));
    } else {
      out.PutU8(static_cast<uint8_t>(packed.size()));
    }
    out.PutBytes(packed);
  }
  // Pads to an even offset because the reader skips to one before reading each opcode.
  if (out.size() % 2) out.PutU8(0);
  out.PutU16(0x00FF);
  // The leading size field gets the total length modulo 65536.
  out.PatchU16(0, static_cast<uint16_t>(out.size() & 0xFFFF));
  return out.Take();
}

}  // namespace tb::pictures
