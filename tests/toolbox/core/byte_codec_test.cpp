/*
 * Checks ByteReader and ByteWriter from the outside. A table of single reads seeks to a start,
 * applies one operation, and compares the value, position and remaining count; a failed operation
 * must leave its output and the position unchanged. A second table checks that SliceAt offsets
 * count from the reader's start and that out-of-range slices come back empty. A writer test builds
 * a record, patches it in place, rejects patches past the end, and reads the result back.
 */
#include "toolbox/core/byte_codec.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using tb::core::ByteReader;
using tb::core::ByteWriter;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Added to a start position, this wraps size_t, so the huge-count cases test that bounds checks do
// not overflow.
constexpr size_t kHuge = std::numeric_limits<size_t>::max();
// Nine bytes; every read, skip and seek case below is judged against this length.
constexpr uint8_t kBytes[] = {0x80, 0x01, 0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32};
// A sentinel that a failed read must leave in place, in both the output and the expected value.
constexpr uint64_t kUntouched = 0xAAAAAAAAAAAAAAAA;

enum class Op { kU8, kU16, kU32, kU64, kS16, kS32, kBytes, kSkip, kSeek };

struct ReadCase {
  const char* name;
  Op op;
  size_t start;  // position before the operation
  size_t count;  // for kBytes, kSkip and kSeek
  bool ok;
  uint64_t value;  // the number read (signed ones sign-extended), or kUntouched
};

// A number read into a T that holds the kUntouched pattern, which a failed read must leave.
template <typename T>
bool ReadNumber(ByteReader& in, bool (ByteReader::*read)(T*), uint64_t* value) {
  // The cast keeps only the low bits of the sentinel that fit T, for example 0xAAAA for a 16-bit
  // read.
  T v = static_cast<T>(kUntouched);
  bool ok = (in.*read)(&v);
  if (ok) {
    *value = static_cast<uint64_t>(static_cast<int64_t>(v));  // signed ones sign-extended
  } else {
    EXPECT_EQ(v, static_cast<T>(kUntouched));
  }
  return ok;
}

// Runs one operation, checking that a failed one reads nothing.
bool Apply(ByteReader& in, const ReadCase& c, uint64_t* value) {
  switch (c.op) {
    case Op::kU8:
      return ReadNumber(in, &ByteReader::ReadU8, value);
    case Op::kU16:
      return ReadNumber(in, &ByteReader::ReadU16, value);
    case Op::kU32:
      return ReadNumber(in, &ByteReader::ReadU32, value);
    case Op::kU64:
      return ReadNumber(in, &ByteReader::ReadU64, value);
    case Op::kS16:
      return ReadNumber(in, &ByteReader::ReadS16, value);
    case Op::kS32:
      return ReadNumber(in, &ByteReader::ReadS32, value);
    case Op::kBytes: {
      // The span starts on the first byte with length 1, so it acts as a sentinel that a failed
      // ReadBytes must not replace.
      std::span<const uint8_t> bytes(kBytes, 1);  // a failed read must leave this as it is
      bool ok = in.ReadBytes(c.count, &bytes);
      if (ok) {
        // A successful read points into kBytes at the start position, so the bytes are viewed in
        // place rather than copied.
        EXPECT_EQ(bytes.data(), kBytes + c.start);
        EXPECT_EQ(bytes.size(), c.count);
      } else {
        EXPECT_EQ(bytes.data(), kBytes);
        EXPECT_EQ(bytes.size(), 1u);
      }
      return ok;
    }
    case Op::kSkip:
      return in.Skip(c.count);
    case Op::kSeek:
      return in.Seek(c.count);
  }
  // Reached only with an Op value outside the enum.
  return false;
}

// Where the reader stands after a successful operation.
size_t EndOf(const ReadCase& c) {
  switch (c.op) {
    case Op::kU8:
      return c.start + 1;
    case Op::kU16:
    case Op::kS16:
      return c.start + 2;
    case Op::kU32:
    case Op::kS32:
      return c.start + 4;
    case Op::kU64:
      return c.start + 8;
    case Op::kBytes:
    case Op::kSkip:
      return c.start + c.count;
    case Op::kSeek:
      return c.count;
  }
  return 0;
}

// For example, U32EndingAtTheEnd reads bytes 5 to 8 as 0x98765432, while starting at 6 leaves only
// three bytes. SkipThatWouldWrapToTheStart tries 2 + (kHuge - 1), which wraps to 0, so the skip
// must be refused rather than land at the start.
const ReadCase kReadCases[] = {
    {"U8LastByte", Op::kU8, 8, 0, true, 0x32},
    {"U8AtTheEnd", Op::kU8, 9, 0, false, kUntouched},
    {"U16BigEndian", Op::kU16, 0, 0, true, 0x8001},
    {"U16OneByteLeft", Op::kU16, 8, 0, false, kUntouched},
    {"U32EndingAtTheEnd", Op::kU32, 5, 0, true, 0x98765432},
    {"U32OneByteShort", Op::kU32, 6, 0, false, kUntouched},
    {"U64", Op::kU64, 1, 0, true, 0x01FEDCBA98765432},
    {"U64OneByteShort", Op::kU64, 2, 0, false, kUntouched},
    {"S16Negative", Op::kS16, 0, 0, true, static_cast<uint64_t>(int64_t{-32767})},
    {"S16PastTheEnd", Op::kS16, 8, 0, false, kUntouched},
    {"S32Negative", Op::kS32, 2, 0, true, static_cast<uint64_t>(int64_t{-19088744})},
    {"S32PastTheEnd", Op::kS32, 6, 0, false, kUntouched},
    {"BytesToTheEnd", Op::kBytes, 3, 6, true, kUntouched},
    {"NoBytesAtTheEnd", Op::kBytes, 9, 0, true, kUntouched},
    {"BytesPastTheEnd", Op::kBytes, 3, 7, false, kUntouched},
    {"BytesOfAHugeCount", Op::kBytes, 3, kHuge, false, kUntouched},
    {"SkipToTheEnd", Op::kSkip, 4, 5, true, kUntouched},
    {"SkipPastTheEnd", Op::kSkip, 4, 6, false, kUntouched},
    {"SkipThatWouldWrapToTheStart", Op::kSkip, 2, kHuge - 1, false, kUntouched},
    {"SeekToTheEnd", Op::kSeek, 3, 9, true, kUntouched},
    {"SeekBack", Op::kSeek, 7, 1, true, kUntouched},
    {"SeekPastTheEnd", Op::kSeek, 3, 10, false, kUntouched},
    {"SeekHuge", Op::kSeek, 3, kHuge, false, kUntouched},
};

class ByteReaderReads : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ByteReaderReads, ReadsWhatFitsAndNothingElse) {
  const ReadCase& c = GetParam();
  ByteReader in(kBytes);
  // Seek positions the reader for the case; every start in the table lies within 0..9.
  ASSERT_TRUE(in.Seek(c.start));
  uint64_t value = kUntouched;
  EXPECT_EQ(Apply(in, c, &value), c.ok);
  EXPECT_EQ(value, c.value);
  // A failed operation must leave the reader exactly where the case started.
  EXPECT_EQ(in.position(), c.ok ? EndOf(c) : c.start);
  EXPECT_EQ(in.remaining(), sizeof kBytes - in.position());
}

// Each case is named after its name field, so failures name the table entry.
INSTANTIATE_TEST_SUITE_P(AllReads, ByteReaderReads, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct SliceCase {
  const char* name;
  size_t offset;
  // With no length, the slice runs from the offset to the last byte.
  std::optional<size_t> length;               // nothing: to the end
  std::optional<std::vector<uint8_t>> bytes;  // nothing: out of range
};

// HugeLengthThatWouldWrap asks for 1 + kHuge bytes, which wraps to 0; HugeOffset tests the offset
// on its own.
const SliceCase kSliceCases[] = {
    {"Whole", 0, std::nullopt, std::vector<uint8_t>(kBytes, kBytes + 9)},
    {"Middle", 4, 3, std::vector<uint8_t>{0xBA, 0x98, 0x76}},
    {"UpToTheEnd", 4, 5, std::vector<uint8_t>{0xBA, 0x98, 0x76, 0x54, 0x32}},
    {"EmptyAtTheEnd", 9, std::nullopt, std::vector<uint8_t>{}},
    {"EmptyWithLengthAtTheEnd", 9, 0, std::vector<uint8_t>{}},
    {"OffsetPastTheEnd", 10, std::nullopt, std::nullopt},
    {"LengthPastTheEnd", 4, 6, std::nullopt},
    {"HugeOffset", kHuge, 1, std::nullopt},
    {"HugeLengthThatWouldWrap", 1, kHuge, std::nullopt},
};

class ByteReaderSlices : public ::testing::TestWithParam<SliceCase> {};

// Offsets count from the reader's start, wherever it stands.
TEST_P(ByteReaderSlices, SliceAtIsEmptyOutsideTheBytes) {
  const SliceCase& c = GetParam();
  ByteReader in(kBytes);
  // Standing at 6 shows that slice offsets are not relative to the reader's current position.
  ASSERT_TRUE(in.Skip(6));
  auto slice = c.length ? in.SliceAt(c.offset, *c.length) : in.SliceAt(c.offset);
  ASSERT_EQ(slice.has_value(), c.bytes.has_value());
  if (!slice) return;
  EXPECT_EQ(slice->position(), 0u);
  EXPECT_THAT(slice->rest(), ElementsAreArray(*c.bytes));
  // Taking a slice does not move the reader it came from.
  EXPECT_EQ(in.position(), 6u);
}

INSTANTIATE_TEST_SUITE_P(AllSlices, ByteReaderSlices, ::testing::ValuesIn(kSliceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ByteReaderSlices, ASliceEndsWhereItsLengthSaysNotWhereTheBytesDo) {
  // The slice covers bytes 2 to 4 (0xFE, 0xDC, 0xBA), even though the source has more bytes after
  // them.
  auto slice = ByteReader(kBytes).SliceAt(2, 3);
  ASSERT_TRUE(slice);
  uint16_t word = 0;
  uint8_t byte = 0;
  EXPECT_TRUE(slice->ReadU16(&word));
  EXPECT_EQ(word, 0xFEDC);
  // One byte is left in the slice; a failed read leaves it there for the ReadU8 below.
  EXPECT_FALSE(slice->ReadU16(&word));  // 0xBA98 lies past the slice
  EXPECT_TRUE(slice->ReadU8(&byte));
  EXPECT_EQ(byte, 0xBA);
  EXPECT_FALSE(slice->ReadU8(&byte));
  // Offset 4 lies past the slice's three bytes, so the slice is empty.
  EXPECT_FALSE(slice->SliceAt(4));
}

// A record whose length field is known only at the end, written, patched and read back.
TEST(ByteWriter, WritesBigEndianAndPatchesOnlyWhatWasWritten) {
  ByteWriter out;
  out.PutU16(0);  // length, patched below
  out.PutU8(0x7F);
  out.PutU32(0xFFFF8000);  // an S32 of -32768
  out.PutU64(0x0102030405060708);
  const uint8_t text[] = {'h', 'i'};
  out.PutBytes(text);
  out.PutZeros(3);
  // 2 + 1 + 4 + 8 + 2 + 3 bytes come to 20.
  ASSERT_EQ(out.size(), 20u);
  // The size 20 is written big-endian as 0x00, 0x14 over the placeholder.
  EXPECT_TRUE(out.PatchU16(0, static_cast<uint16_t>(out.size())));
  // Offsets 16 to 19 hold the 'i' and the three zeros, which the expected bytes show overwritten.
  EXPECT_TRUE(out.PatchU32(16, 0xCAFEF00D));  // the last four bytes, exactly

  const std::vector<uint8_t> before = out.bytes();
  // 17 + 4 reaches 21, one byte past the 20 written.
  EXPECT_FALSE(out.PatchU32(17, 1));  // one byte past the end
  EXPECT_FALSE(out.PatchU16(20, 1));
  EXPECT_FALSE(out.PatchU16(kHuge, 1));
  // kHuge - 1 + 4 wraps, so the check must not rely on the sum.
  EXPECT_FALSE(out.PatchU32(kHuge - 1, 1));
  // Rejected patches leave every byte as it was.
  EXPECT_EQ(out.bytes(), before);
  EXPECT_THAT(out.bytes(), ElementsAre(0x00, 0x14, 0x7F, 0xFF, 0xFF, 0x80, 0x00, 0x01, 0x02, 0x03,
                                       0x04, 0x05, 0x06, 0x07, 0x08, 'h', 0xCA, 0xFE, 0xF0, 0x0D));

  std::vector<uint8_t> bytes = out.Take();
  ByteReader in(bytes);
  uint16_t length = 0;
  uint8_t byte = 0;
  int32_t number = 0;
  uint64_t wide = 0;
  std::span<const uint8_t> rest;
  // The && chain stops at the first failed read, so a single assertion covers them all.
  ASSERT_TRUE(in.ReadU16(&length) && in.ReadU8(&byte) && in.ReadS32(&number) && in.ReadU64(&wide) &&
              in.ReadBytes(in.remaining(), &rest));
  EXPECT_EQ(length, bytes.size());
  EXPECT_EQ(byte, 0x7F);
  // 0xFFFF8000 read as a signed 32-bit number is -32768.
  EXPECT_EQ(number, -32768);
  EXPECT_EQ(wide, 0x0102030405060708u);
  EXPECT_THAT(rest, ElementsAre('h', 0xCA, 0xFE, 0xF0, 0x0D));
}

}  // namespace
