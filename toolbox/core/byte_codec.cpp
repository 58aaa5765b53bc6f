/*
 * Implements the big-endian reader and writer. Every fixed-width read goes through ReadBigEndian,
 * and the signed reads reinterpret the unsigned result, so all of them share one bounds check. The
 * writer emits the most significant byte first. PatchBigEndian lays bytes out the same way over
 * bytes already written, refusing any range that is not wholly inside.
 */
#include "toolbox/core/byte_codec.h"

namespace tb::core {

// Every check compares against what is left (never position + count), so no sum can wrap.
bool ByteReader::ReadBigEndian(size_t width, uint64_t* value) {
  if (remaining() < width) return false;
  uint64_t v = 0;
  // Reads the most significant byte first: bytes 12 34 read with width 2 give 0x1234.
  for (size_t i = 0; i < width; ++i) v = (v << 8) | bytes_[position_ + i];
  position_ += width;
  *value = v;
  return true;
}

bool ByteReader::ReadU8(uint8_t* value) {
  uint64_t v;
  if (!ReadBigEndian(1, &v)) return false;
  *value = static_cast<uint8_t>(v);
  return true;
}

bool ByteReader::ReadU16(uint16_t* value) {
  uint64_t v;
  if (!ReadBigEndian(2, &v)) return false;
  *value = static_cast<uint16_t>(v);
  return true;
}

bool ByteReader::ReadU32(uint32_t* value) {
  uint64_t v;
  if (!ReadBigEndian(4, &v)) return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

bool ByteReader::ReadU64(uint64_t* value) {
  return ReadBigEndian(8, value);
}

bool ByteReader::ReadS16(int16_t* value) {
  // The raw 16 bits are taken as two's complement: 0xFFFE gives -2.
  uint16_t v;
  if (!ReadU16(&v)) return false;
  *value = static_cast<int16_t>(v);
  return true;
}

bool ByteReader::ReadS32(int32_t* value) {
  uint32_t v;
  if (!ReadU32(&v)) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

bool ByteReader::ReadBytes(size_t count, std::span<const uint8_t>* out) {
  if (remaining() < count) return false;
  *out = bytes_.subspan(position_, count);
  position_ += count;
  return true;
}

bool ByteReader::Skip(size_t count) {
  if (remaining() < count) return false;
  position_ += count;
  return true;
}

bool ByteReader::Seek(size_t position) {
  // The end itself is allowed; only a position past it fails.
  if (position > bytes_.size()) return false;
  position_ = position;
  return true;
}

std::optional<ByteReader> ByteReader::SliceAt(size_t offset) const {
  if (offset > bytes_.size()) return std::nullopt;
  return ByteReader(bytes_.subspan(offset));
}

std::optional<ByteReader> ByteReader::SliceAt(size_t offset, size_t length) const {
  // length is compared with what lies after offset, so offset + length is never computed and
  // cannot wrap.
  if (offset > bytes_.size() || length > bytes_.size() - offset) return std::nullopt;
  return ByteReader(bytes_.subspan(offset, length));
}

void ByteWriter::PutBigEndian(uint64_t value, size_t width) {
  // i counts down from width - 1: 0x1234 at width 2 appends 0x12, then 0x34.
  for (size_t i = width; i-- > 0;) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

bool ByteWriter::PatchBigEndian(size_t offset, uint64_t value, size_t width) {
  if (offset > bytes_.size() || width > bytes_.size() - offset) return false;
  // Fills from the last byte backward, shifting value right by 8 at each step, which gives the
  // same layout as PutBigEndian.
  for (size_t i = width; i-- > 0; value >>= 8) bytes_[offset + i] = static_cast<uint8_t>(value);
  return true;
}

}  // namespace tb::core
