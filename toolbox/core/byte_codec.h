// Big-endian bytes in and out: one bounds-checked reader for everything stored or received, and
// one writer for everything the toolbox stores or sends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace tb::core {

// Reads numbers and byte ranges from a span it does not own. A read that does not fit in what
// is left returns false and reads nothing, so the position and the output stay as they were.
class ByteReader {
 public:
  ByteReader() = default;
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool ReadU8(uint8_t* value);
  bool ReadU16(uint16_t* value);
  bool ReadU32(uint32_t* value);
  bool ReadU64(uint64_t* value);
  bool ReadS16(int16_t* value);
  bool ReadS32(int32_t* value);
  // The next `count` bytes, as a view into the reader's span.
  bool ReadBytes(size_t count, std::span<const uint8_t>* out);
  bool Skip(size_t count);
  // Moves to `position` bytes from the start; the end itself is a valid position.
  bool Seek(size_t position);

  // A reader over `length` bytes (or all the rest) from `offset` bytes after the start,
  // independent of the position; nothing when that range does not lie inside.
  std::optional<ByteReader> SliceAt(size_t offset) const;
  std::optional<ByteReader> SliceAt(size_t offset, size_t length) const;

  size_t size() const { return bytes_.size(); }
  size_t position() const { return position_; }
  size_t remaining() const { return bytes_.size() - position_; }
  // The bytes not read yet.
  std::span<const uint8_t> rest() const { return bytes_.subspan(position_); }

 private:
  bool ReadBigEndian(size_t width, uint64_t* value);

  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
};

// Appends big-endian numbers and bytes to a vector it owns; length fields known only later are
// written as placeholders and patched.
class ByteWriter {
 public:
  void PutU8(uint8_t value) { bytes_.push_back(value); }
  void PutU16(uint16_t value) { PutBigEndian(value, 2); }
  void PutU32(uint32_t value) { PutBigEndian(value, 4); }
  void PutU64(uint64_t value) { PutBigEndian(value, 8); }
  void PutBytes(std::span<const uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }
  void PutZeros(size_t count) { bytes_.resize(bytes_.size() + count, 0); }
  // Overwrite bytes already written; false (and nothing changed) when they are not all there.
  bool PatchU16(size_t offset, uint16_t value) { return PatchBigEndian(offset, value, 2); }
  bool PatchU32(size_t offset, uint32_t value) { return PatchBigEndian(offset, value, 4); }

  size_t size() const { return bytes_.size(); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  void PutBigEndian(uint64_t value, size_t width);
  bool PatchBigEndian(size_t offset, uint64_t value, size_t width);

  std::vector<uint8_t> bytes_;
};

}  // namespace tb::core
