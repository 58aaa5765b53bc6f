// Pictures made from bitmaps, read back pixel for pixel; anything else reads as nothing.
#include <gtest/gtest.h>

#include <vector>

#include "toolbox/host/PictureView.h"
#include "toolbox/pictures/pict_encode.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One round-trip case: the name becomes the test's suffix through the name generator below, and
// width and height set both the pixels made and the sizes the decoder must report back.
struct Bitmap {
  const char* name;
  int width, height;
};

// Stripes, runs and noise, so that both PackBits forms and both row-count widths are met.
Bytes Pixels(int width, int height) {
  // Three bytes per pixel, row after row with no padding; the size is computed in size_t so that
  // width times height is never multiplied as int.
  Bytes rgb(static_cast<size_t>(width) * height * 3);
  unsigned seed = 7;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      // The seed advances once per pixel whether it is used or not, so the right half's red
      // changes from pixel to pixel while the left half stays a constant run of 200.
      seed = seed * 1103515245 + 12345;
      p[0] = static_cast<uint8_t>(x < width / 2 ? 200 : seed >> 16);
      // Green is the same across a whole row and blue repeats in groups of three pixels, which
      // gives the encoder runs to pack next to the noisy red.
      p[1] = static_cast<uint8_t>(y * 40);
      p[2] = static_cast<uint8_t>((x / 3) * 17);
    }
  }
  return rgb;
}

class RoundTrip : public ::testing::TestWithParam<Bitmap> {};

TEST_P(RoundTrip, DecodesWhatWasEncoded) {
  const Bitmap& b = GetParam();
  Bytes rgb = Pixels(b.width, b.height);
  Bytes pict = tb::pictures::EncodePicture(b.width, b.height, rgb);
  ASSERT_FALSE(pict.empty());
  // The picture's first two bytes, read big-endian, must equal the low 16 bits of the encoded
  // size, so pictures longer than 65535 bytes are compared on their low part only.
  EXPECT_EQ(pict[0] << 8 | pict[1], static_cast<int>(pict.size() & 0xFFFF));
  auto pixels = tb::pictures::DecodePicture(pict);
  EXPECT_EQ(pixels.width, b.width);
  EXPECT_EQ(pixels.height, b.height);
  EXPECT_EQ(pixels.rgb, rgb);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RoundTrip,
                         ::testing::Values(Bitmap{"OnePixel", 1, 1}, Bitmap{"Small", 7, 3},
                                           Bitmap{"ShortRows", 62, 2},  // 248 row bytes
                                           Bitmap{"LongRows", 300, 4},  // 2-byte row counts
                                           Bitmap{"Banner", 490, 49}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every prefix, from the empty vector up to one byte short of the whole picture, must decode to no
// pixels rather than to a partial image.
TEST(Picture, EveryTruncationDecodesAsNothing) {
  Bytes pict = tb::pictures::EncodePicture(20, 5, Pixels(20, 5));
  for (size_t n = 0; n < pict.size(); ++n) {
    Bytes cut(pict.begin(), pict.begin() + static_cast<ptrdiff_t>(n));
    auto pixels = tb::pictures::DecodePicture(cut);
    EXPECT_TRUE(pixels.rgb.empty()) << n;
  }
}

// A named overwrite: the bytes are copied over an otherwise valid encoding starting at the offset.
struct Damage {
  const char* name;
  size_t offset;
  std::vector<uint8_t> bytes;
};

class Damaged : public ::testing::TestWithParam<Damage> {};

TEST_P(Damaged, DecodesAsNothing) {
  Bytes pict = tb::pictures::EncodePicture(4, 2, Pixels(4, 2));
  const Damage& d = GetParam();
  // The bytes are written over the encoding in place; each offset plus its byte count must stay
  // inside the 4 by 2 picture.
  std::copy(d.bytes.begin(), d.bytes.end(), pict.begin() + static_cast<ptrdiff_t>(d.offset));
  EXPECT_TRUE(tb::pictures::DecodePicture(pict).rgb.empty());
}

// Offsets in the encoder's layout: frame at 2, version at 10, header at 14, highlight at 40,
// clip at 42, direct bits at 54 (pixel map from 58, its pixel size at 88, first row count at 124).
INSTANTIATE_TEST_SUITE_P(Fields, Damaged,
                         ::testing::Values(Damage{"VersionOne", 10, {0x11, 0x01}},
                                           Damage{"HugeFrame", 6, {0x7F, 0xFF}},
                                           Damage{"EmptyFrame", 6, {0x00, 0x00}},
                                           Damage{"UnknownOpcode", 40, {0x00, 0x90}},
                                           Damage{"ClipRegionPastTheEnd", 44, {0xFF, 0xFF}},
                                           Damage{"EightBitPixels", 88, {0x00, 0x08}},
                                           Damage{"RowCountPastTheEnd", 124, {0xF0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Worked: four 1s pack as 0xFD (minus 3, so 1 - (-3) = 4 copies) then 1; 2,3 as literal count 0x01
// (two bytes follow); 4,4 as 0xFF (2 copies). Three hundred 9s pack as 0x81 (128 copies) twice,
// then 0xD5 for 44 copies, since 256 + 44 = 300.
TEST(Picture, PackBitsRunsAndLiterals) {
  Bytes data = {1, 1, 1, 1, 2, 3, 4, 4};
  EXPECT_EQ(tb::pictures::PackBits(data), (Bytes{0xFD, 1, 0x01, 2, 3, 0xFF, 4}));
  Bytes same(300, 9);
  EXPECT_EQ(tb::pictures::PackBits(same), (Bytes{0x81, 9, 0x81, 9, 0xD5, 9}));
}

}  // namespace
