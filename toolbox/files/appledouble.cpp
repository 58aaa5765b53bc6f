/*
 * Reads and writes AppleDouble sidecars. A sidecar is a header (magic, version, 16 filler bytes,
 * entry count), then a table of id/offset/length descriptors, then the entries' bytes.
 * ReadDescriptors checks the header and clamps each descriptor to the file. Decode uses the
 * descriptors to split the bytes into Finder info and its tail, the resource fork, and every other
 * entry. Encode lays a Sidecar back out with fresh offsets. locked, setLocked and empty work on
 * the Sidecar in memory.
 */
#include "toolbox/files/appledouble.h"

#include <algorithm>
#include <cstring>

#include "toolbox/core/byte_codec.h"

namespace tb::files::appledouble {
namespace {

// The attribute count of an "ATTR" block at the start of the Finder-info tail (after 2 pad
// bytes), or 0 when there is none.
uint16_t AttributeCount(const std::vector<uint8_t>& tail) {
  // Tries offset 2 first, then 0. Each try needs 36 bytes there: "ATTR" at the start and the
  // 16-bit count at byte 34 of the block.
  for (size_t at : {size_t{2}, size_t{0}}) {
    auto block = core::ByteReader(tail).SliceAt(at, 36);
    std::span<const uint8_t> magic;
    uint16_t count = 0;
    if (block && block->ReadBytes(4, &magic) && std::memcmp(magic.data(), "ATTR", 4) == 0 &&
        block->Seek(34) && block->ReadU16(&count)) {
      return count;
    }
  }
  return 0;
}

}  // namespace

Result<std::vector<Descriptor>> ReadDescriptors(std::span<const uint8_t> prefix,
                                                uint64_t fileSize) {
  // A prefix longer than the file is cut to the file's size, so every clamp below uses the true
  // size.
  if (prefix.size() > fileSize) prefix = prefix.first(static_cast<size_t>(fileSize));
  core::ByteReader in(prefix);
  uint32_t magic = 0, version = 0;
  uint16_t count = 0;
  if (!in.ReadU32(&magic) || !in.ReadU32(&version) || !in.Skip(16) || !in.ReadU16(&count)) {
    return OSErr{ioErr};
  }
  // Either of two version values is accepted. Any other version, or a wrong magic, gives ioErr.
  if (magic != kMagic || (version != kVersion && version != 0x00010000)) return OSErr{ioErr};
  // Checks that the whole table fits in what was read before reserving, so a huge count cannot
  // force a large allocation.
  if (in.remaining() / kDescriptorSize < count) return OSErr{ioErr};
  std::vector<Descriptor> out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    uint32_t id = 0, offset = 0, length = 0;
    if (!in.ReadU32(&id) || !in.ReadU32(&offset) || !in.ReadU32(&length)) return OSErr{ioErr};
    if (id == 0) continue;  // invalid; ignored
    Descriptor e;
    e.id = id;
    // Every descriptor is kept inside the file. With a size of 100, offset 90 and length 50 become
    // 90 and 10, and offset 200 becomes 100 with length 0.
    e.offset = std::min<uint64_t>(offset, fileSize);
    e.length = std::min<uint64_t>(length, fileSize - e.offset);
    out.push_back(e);
  }
  return out;
}

bool Sidecar::locked() const {
  for (auto& e : others) {
    // The lock flag is bit 0 of byte 3 of the first kMacFileInfo entry. An entry shorter than 4
    // bytes reads as unlocked.
    if (e.id == kMacFileInfo && e.bytes.size() >= 4) return (e.bytes[3] & 0x01) != 0;
  }
  return false;
}

void Sidecar::setLocked(bool lock) {
  for (auto& e : others) {
    if (e.id != kMacFileInfo) continue;
    // A short entry is padded with zeros so byte 3 exists. Only the first kMacFileInfo entry is
    // changed.
    if (e.bytes.size() < 4) e.bytes.resize(4);
    e.bytes[3] = static_cast<uint8_t>(lock ? (e.bytes[3] | 0x01) : (e.bytes[3] & ~0x01));
    return;
  }
  // With no entry, unlocking adds nothing, and locking adds a 4-byte entry with only the flag set.
  if (lock) others.push_back({kMacFileInfo, {0, 0, 0, 0x01}});
}

bool Sidecar::empty() const {
  if (std::any_of(finderInfo.begin(), finderInfo.end(), [](uint8_t b) { return b != 0; })) {
    return false;
  }
  if (!resourceFork.empty() || AttributeCount(finderInfoTail) != 0) return false;
  for (auto& e : others) {
    // Only all-zero kMacFileInfo entries count as blank; any other entry makes the sidecar
    // non-empty.
    bool blankFileInfo = e.id == kMacFileInfo &&
                         std::all_of(e.bytes.begin(), e.bytes.end(), [](uint8_t b) { return !b; });
    if (!blankFileInfo) return false;
  }
  return true;
}

Result<Sidecar> Decode(std::span<const uint8_t> bytes) {
  auto descriptors = ReadDescriptors(bytes, bytes.size());
  if (!descriptors) return descriptors.error();
  Sidecar out;
  bool seenFinderInfo = false, seenFork = false;
  for (auto& d : *descriptors) {
    auto slice = core::ByteReader(bytes).SliceAt(static_cast<size_t>(d.offset),
                                                 static_cast<size_t>(d.length));
    if (!slice) continue;  // cannot happen: the descriptors are bounded by the file's size
    auto entry = slice->rest();
    // Only the first Finder info and the first resource fork are kept, and later entries with
    // those ids are dropped. Every other entry is kept, duplicates included.
    if (d.id == kFinderInfo && !seenFinderInfo) {
      seenFinderInfo = true;
      // Bytes beyond the fixed Finder-info array go to the tail. A shorter entry leaves the rest
      // of the array at its default.
      size_t n = std::min(entry.size(), out.finderInfo.size());
      std::copy_n(entry.begin(), n, out.finderInfo.begin());
      if (entry.size() > n) out.finderInfoTail.assign(entry.begin() + n, entry.end());
    } else if (d.id == kResourceFork && !seenFork) {
      seenFork = true;
      out.resourceFork.assign(entry.begin(), entry.end());
    } else if (d.id != kFinderInfo && d.id != kResourceFork) {
      out.others.push_back({d.id, {entry.begin(), entry.end()}});
    }
  }
  return out;
}

std::vector<uint8_t> Encode(const Sidecar& sidecar) {
  // Always describes a Finder info entry and a resource fork entry, even when empty, plus one per
  // other entry.
  size_t count = 2 + sidecar.others.size();
  core::ByteWriter out;
  out.PutU32(kMagic);
  out.PutU32(kVersion);
  // Only the 16 characters are written, not the terminator.
  const char filler[] = "Mac OS X        ";
  out.PutBytes({reinterpret_cast<const uint8_t*>(filler), 16});
  out.PutU16(static_cast<uint16_t>(count));

  // Data starts right after the descriptor table. Each describe call advances `offset` by its
  // entry's length, so entries are packed in the order Finder info, others, resource fork.
  uint32_t offset = static_cast<uint32_t>(kHeaderSize + count * kDescriptorSize);
  auto describe = [&](uint32_t id, size_t length) {
    out.PutU32(id);
    out.PutU32(offset);
    out.PutU32(static_cast<uint32_t>(length));
    offset += static_cast<uint32_t>(length);
  };
  describe(kFinderInfo, 32 + sidecar.finderInfoTail.size());
  for (auto& e : sidecar.others) describe(e.id, e.bytes.size());
  describe(kResourceFork, sidecar.resourceFork.size());

  // Must follow the order of the describe calls above, or the offsets would point at the wrong
  // bytes.
  out.PutBytes(sidecar.finderInfo);
  out.PutBytes(sidecar.finderInfoTail);
  for (auto& e : sidecar.others) out.PutBytes(e.bytes);
  out.PutBytes(sidecar.resourceFork);
  return out.Take();
}

}  // namespace tb::files::appledouble
