/*
 * Converts alias records between their stored bytes and AliasData. A record is a fixed part of
 * kFixedPartSize bytes, whose 16-bit size field at offset 4 covers the whole record. Tagged items
 * follow, each a 16-bit tag, a 16-bit length and the value padded to even length, closed by
 * kTagEnd. ParseAliasRecord reads everything inside the stated size into a local AliasData and
 * copies it out only when the whole record parses, passing over unknown tags. SerializeAliasRecord
 * writes the same layout, leaves out absent or oversized optional values, and patches the size
 * last; the handle functions move the bytes in and out of handles.
 */
#include "toolbox/aliases/alias_record.h"

#include <algorithm>
#include <cstring>

#include "toolbox/core/byte_codec.h"
#include "toolbox/core/memory.h"

namespace tb::aliases {
namespace {

// Longer strings are left out of the record, so that it stays within its 16-bit size.
constexpr size_t kTagTextLimit = 8192;

// A Pascal string stored in a field of `capacity` bytes (length byte included).
bool ReadPascal(core::ByteReader& in, size_t capacity, std::string* out) {
  std::span<const uint8_t> field;
  // The length byte must fit inside the field: with capacity 28, a length byte of 30 fails.
  if (!in.ReadBytes(capacity, &field) || size_t{field[0]} + 1 > capacity) return false;
  out->assign(reinterpret_cast<const char*>(field.data() + 1), field[0]);
  return true;
}

// A Pascal string in a zero-padded field of `limit` + 1 bytes, cut to the limit.
void PutPascal(core::ByteWriter& out, const std::string& text, size_t limit) {
  // The field always takes limit + 1 bytes. A 5-byte name with limit 63 writes 1 + 5 + 58 bytes,
  // and a 70-byte name is cut to 63 with no padding.
  size_t n = std::min(text.size(), limit);
  out.PutU8(static_cast<uint8_t>(n));
  out.PutBytes({reinterpret_cast<const uint8_t*>(text.data()), n});
  out.PutZeros(limit - n);
}

// The length field holds the unpadded size, and an odd value gets one zero byte, so a 5-byte value
// takes 4 + 5 + 1 = 10 bytes.
void PutTag(core::ByteWriter& out, int16_t tag, std::span<const uint8_t> value) {
  out.PutU16(static_cast<uint16_t>(tag));
  out.PutU16(static_cast<uint16_t>(value.size()));
  out.PutBytes(value);
  out.PutZeros(value.size() & 1);
}

void PutText(core::ByteWriter& out, int16_t tag, const std::optional<std::string>& text) {
  // Text above the limit is left out whole rather than cut.
  if (!text || text->size() > kTagTextLimit) return;
  PutTag(out, tag, {reinterpret_cast<const uint8_t*>(text->data()), text->size()});
}

void PutUnicode(core::ByteWriter& out, int16_t tag, const std::optional<std::u16string>& text) {
  // The value is a 16-bit unit count followed by the units, so "Ab" gives 2 + 4 = 6 bytes; more
  // than 255 units are left out.
  if (!text || text->size() > 255) return;
  core::ByteWriter value;
  value.PutU16(static_cast<uint16_t>(text->size()));
  for (char16_t c : *text) value.PutU16(c);
  PutTag(out, tag, value.bytes());
}

void PutDate(core::ByteWriter& out, int16_t tag, const std::optional<uint64_t>& date) {
  if (!date) return;
  core::ByteWriter value;
  value.PutU64(*date);
  PutTag(out, tag, value.bytes());
}

std::optional<std::u16string> UnicodeValue(std::span<const uint8_t> value) {
  core::ByteReader in(value);
  uint16_t count = 0;
  // The count is checked against the bytes left before the string is made: a count of 10 with 6
  // bytes left fails.
  if (!in.ReadU16(&count) || in.remaining() / 2 < count) return std::nullopt;
  std::u16string text(count, u'\0');
  for (char16_t& c : text) {
    uint16_t unit = 0;
    if (!in.ReadU16(&unit)) return std::nullopt;
    c = static_cast<char16_t>(unit);
  }
  return text;
}

// One tag's value into the fields; a value of the wrong shape makes the record damaged.
bool ReadTag(int16_t tag, std::span<const uint8_t> value, AliasData* out) {
  std::string text(reinterpret_cast<const char*>(value.data()), value.size());
  core::ByteReader in(value);
  switch (tag) {
    case kTagParentName:
      out->parentName = text;
      return true;
    case kTagDirectoryIds:
      // The list must be whole 32-bit IDs; it is cleared first, so a repeated tag replaces the
      // earlier list.
      if (value.size() % 4) return false;
      out->directoryIds.clear();
      for (uint32_t id = 0; in.ReadU32(&id);) out->directoryIds.push_back(id);
      return true;
    case kTagAbsolutePath:
      out->absolutePath = text;
      return true;
    case kTagUnicodeName:
    case kTagUnicodeVolumeName: {
      auto unicode = UnicodeValue(value);
      if (!unicode) return false;
      (tag == kTagUnicodeName ? out->unicodeName : out->unicodeVolumeName) = std::move(*unicode);
      return true;
    }
    case kTagVolumeDateHiRes:
    case kTagCreationDateHiRes: {
      uint64_t date = 0;
      // The value must be exactly 8 bytes.
      if (value.size() != 8 || !in.ReadU64(&date)) return false;
      (tag == kTagVolumeDateHiRes ? out->volumeDateHiRes : out->creationDateHiRes) = date;
      return true;
    }
    case kTagPosixPath:
      out->posixPath = text;
      return true;
    case kTagMountPoint:
      out->mountPoint = text;
      return true;
    default:
      return true;  // tags this system does not use are passed over
  }
}

// The fixed part, from the record's start; false when it is not a sound version-2 one.
bool ReadFixedPart(core::ByteReader& in, AliasData* d) {
  // The size field is read only to move past it, since the caller has checked it. After
  // volumeFsId, 140 bytes have been read, and the Seek passes the 10 reserved bytes to offset 150.
  uint16_t size = 0, version = 0;
  return in.ReadU32(&d->userType) && in.ReadU16(&size) && in.ReadU16(&version) &&
         version == kRecordVersion && in.ReadU16(&d->kind) && d->kind <= kKindFolder &&
         ReadPascal(in, kVolumeNameLimit + 1, &d->volumeName) && in.ReadU32(&d->volumeDate) &&
         in.ReadU16(&d->fsSignature) && in.ReadU16(&d->driveType) && in.ReadU32(&d->parentId) &&
         ReadPascal(in, kNameLimit + 1, &d->name) && in.ReadU32(&d->fileId) &&
         in.ReadU32(&d->creationDate) && in.ReadU32(&d->fileType) && in.ReadU32(&d->creator) &&
         in.ReadS16(&d->levelsFrom) && in.ReadS16(&d->levelsTo) &&
         in.ReadU32(&d->volumeAttributes) && in.ReadU16(&d->volumeFsId) && in.Seek(kFixedPartSize);
}

}  // namespace

OSErr ParseAliasRecord(std::span<const uint8_t> bytes, AliasData* out) {
  // The record's own size bounds everything read, tags included.
  core::ByteReader whole(bytes);
  uint16_t size = 0;
  // Bytes beyond the stated size are ignored, and a size smaller than the fixed part fails at
  // once.
  if (!whole.Skip(4) || !whole.ReadU16(&size) || size < kFixedPartSize) return paramErr;
  auto record = whole.SliceAt(0, size);
  AliasData d;
  if (!record || !ReadFixedPart(*record, &d)) return paramErr;

  // Tagged data up to the end mark.
  for (;;) {
    int16_t tag = 0;
    uint16_t length = 0;
    std::span<const uint8_t> value;
    // The end mark's length is read and ignored.
    if (!record->ReadS16(&tag) || !record->ReadU16(&length)) return paramErr;  // no end mark
    if (tag == kTagEnd) break;
    // The value and its pad byte must both fit in the record.
    if (!record->ReadBytes(length, &value) || !record->Skip(length & 1)) return paramErr;
    if (!ReadTag(tag, value, &d)) return paramErr;
  }
  *out = std::move(d);
  return noErr;
}

std::vector<uint8_t> SerializeAliasRecord(const AliasData& d) {
  core::ByteWriter out;
  out.PutU32(d.userType);
  out.PutU16(0);  // the record's size, patched at the end
  out.PutU16(kRecordVersion);
  out.PutU16(d.kind);
  PutPascal(out, d.volumeName, kVolumeNameLimit);
  out.PutU32(d.volumeDate);
  out.PutU16(d.fsSignature);
  out.PutU16(d.driveType);
  out.PutU32(d.parentId);
  PutPascal(out, d.name, kNameLimit);
  out.PutU32(d.fileId);
  out.PutU32(d.creationDate);
  out.PutU32(d.fileType);
  out.PutU32(d.creator);
  out.PutU16(static_cast<uint16_t>(d.levelsFrom));
  out.PutU16(static_cast<uint16_t>(d.levelsTo));
  out.PutU32(d.volumeAttributes);
  out.PutU16(d.volumeFsId);
  // By this point 140 bytes have been written, so 10 zeros fill the reserved bytes.
  out.PutZeros(kFixedPartSize - out.size());  // reserved

  PutText(out, kTagParentName, d.parentName);
  // Text tags take at most 8196 bytes each, Unicode tags 516, dates 12 and this tag 4100. The
  // record therefore stays at most 38,094 bytes, within its 16-bit size.
  if (!d.directoryIds.empty() && d.directoryIds.size() <= 1024) {
    core::ByteWriter ids;
    for (uint32_t id : d.directoryIds) ids.PutU32(id);
    PutTag(out, kTagDirectoryIds, ids.bytes());
  }
  PutText(out, kTagAbsolutePath, d.absolutePath);
  PutUnicode(out, kTagUnicodeName, d.unicodeName);
  PutUnicode(out, kTagUnicodeVolumeName, d.unicodeVolumeName);
  PutDate(out, kTagVolumeDateHiRes, d.volumeDateHiRes);
  PutDate(out, kTagCreationDateHiRes, d.creationDateHiRes);
  PutText(out, kTagPosixPath, d.posixPath);
  PutText(out, kTagMountPoint, d.mountPoint);
  PutTag(out, kTagEnd, {});
  out.PatchU16(4, static_cast<uint16_t>(out.size()));
  return out.Take();
}

OSErr ReadAliasHandle(AliasHandle alias, AliasData* out) {
  // A null handle, or one whose master pointer is null, is paramErr.
  if (!alias || !*alias) return paramErr;
  Size size = GetHandleSize(reinterpret_cast<Handle>(alias));
  if (size <= 0) return paramErr;
  return ParseAliasRecord({reinterpret_cast<const uint8_t*>(*alias), static_cast<size_t>(size)},
                          out);
}

OSErr WriteAliasHandle(AliasHandle alias, const std::vector<uint8_t>& bytes) {
  auto h = reinterpret_cast<Handle>(alias);
  // The bytes are copied only after the resize has succeeded.
  SetHandleSize(h, static_cast<Size>(bytes.size()));
  if (OSErr err = MemError(); err != noErr) return err;
  std::memcpy(*h, bytes.data(), bytes.size());
  return noErr;
}

OSErr NewAliasHandle(const std::vector<uint8_t>& bytes, AliasHandle* alias) {
  Handle h = NewHandleWith(bytes.data(), static_cast<Size>(bytes.size()));
  if (!h) return memFullErr;
  *alias = reinterpret_cast<AliasHandle>(h);
  return noErr;
}

}  // namespace tb::aliases
