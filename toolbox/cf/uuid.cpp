/*
 * 16-byte UUIDs are held as CF objects. They are built from separate bytes, from a CFUUIDBytes
 * struct or from 8-4-4-4-12 text, and are formatted back as uppercase text that ParseUUID reads
 * again. Equality and hashing look at the bytes alone. Constant UUIDs are interned: a process-wide
 * map guarded by a mutex hands out one shared object per byte pattern, while the Create calls
 * return a new object each time. A reference that is not a UUID gives nullptr or all-zero bytes.
 */
#include "toolbox/cf/uuid.h"

#include <array>
#include <cstring>
#include <map>
#include <mutex>

#include "toolbox/cf/object.h"
#include "toolbox/core/guard.h"

namespace {
using Bytes = std::array<UInt8, 16>;
}  // namespace

struct __CFUUID final : tb::cf::Object {
  explicit __CFUUID(const Bytes& bytes) : Object(tb::cf::kUUIDTypeID), bytes(bytes) {}
  bool equals(const Object& other) const override {
    return bytes == static_cast<const __CFUUID&>(other).bytes;
  }
  // Computes h = h * 31 + b over the bytes in order, so the same bytes in another order usually
  // hash differently.
  CFHashCode hash() const override {
    CFHashCode h = 0;
    for (UInt8 b : bytes) h = h * 31 + b;
    return h;
  }
  Bytes bytes;
};

namespace {

Bytes FromStruct(const CFUUIDBytes& b) {
  Bytes out;
  // Ensures the copy below takes exactly the struct's bytes.
  static_assert(sizeof(CFUUIDBytes) == 16);
  std::memcpy(out.data(), &b, 16);
  return out;
}

const __CFUUID* AsUUID(CFUUIDRef uuid) {
  if (!uuid || tb::cf::AsObject(uuid)->type() != tb::cf::kUUIDTypeID) return nullptr;
  return static_cast<const __CFUUID*>(tb::cf::AsObject(uuid));
}

// Accepts both letter cases; -1 marks anything that is not a hex digit.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

namespace tb {

bool ParseUUID(std::string_view text, CFUUIDBytes* out) {
  // 8-4-4-4-12 hexadecimal digits.
  if (text.size() != 36) return false;
  Bytes bytes{};
  size_t b = 0;
  // With dashes at offsets 8, 13, 18 and 23, every group has an even length. Each pair i, i+1
  // therefore stays inside one group, and the 32 digits fill exactly 16 bytes.
  for (size_t i = 0; i < text.size();) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return false;
      ++i;
      continue;
    }
    int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[b++] = static_cast<UInt8>(hi << 4 | lo);
    i += 2;
  }
  // The bytes are copied only after the whole text checks out, so a failed parse leaves *out
  // untouched.
  std::memcpy(out, bytes.data(), 16);
  return true;
}

}  // namespace tb

CFTypeID CFUUIDGetTypeID(void) {
  return tb::cf::kUUIDTypeID;
}

CFUUIDRef CFUUIDGetConstantUUIDWithBytes(CFAllocatorRef, UInt8 b0, UInt8 b1, UInt8 b2, UInt8 b3,
                                         UInt8 b4, UInt8 b5, UInt8 b6, UInt8 b7, UInt8 b8, UInt8 b9,
                                         UInt8 b10, UInt8 b11, UInt8 b12, UInt8 b13, UInt8 b14,
                                         UInt8 b15) {
  static std::mutex lock;
  // The table is allocated and never freed, so no static destructor tears it down at exit.
  static auto* table = new std::map<Bytes, CFUUIDRef>();
  Bytes bytes{b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15};
  return tb::GuardedOr<CFUUIDRef>(nullptr, [&] {
    std::lock_guard guard(lock);
    // The same bytes always land on the same entry, so every caller gets the same reference.
    auto [at, added] = table->try_emplace(bytes, nullptr);
    if (!at->second) {  // also when an earlier try ran out of memory
      auto* uuid = new __CFUUID(bytes);
      uuid->makeImmortal();
      at->second = uuid;
    }
    return at->second;
  });
}

// Unlike the constant form, each call makes a new object.
CFUUIDRef CFUUIDCreateWithBytes(CFAllocatorRef, UInt8 b0, UInt8 b1, UInt8 b2, UInt8 b3, UInt8 b4,
                                UInt8 b5, UInt8 b6, UInt8 b7, UInt8 b8, UInt8 b9, UInt8 b10,
                                UInt8 b11, UInt8 b12, UInt8 b13, UInt8 b14, UInt8 b15) {
  Bytes bytes{b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15};
  return tb::GuardedOr<CFUUIDRef>(nullptr, [&] { return new __CFUUID(bytes); });
}

CFUUIDRef CFUUIDCreateFromUUIDBytes(CFAllocatorRef, CFUUIDBytes bytes) {
  return tb::GuardedOr<CFUUIDRef>(nullptr, [&] { return new __CFUUID(FromStruct(bytes)); });
}

CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid) {
  CFUUIDBytes out{};
  // A null or non-UUID reference gives all-zero bytes.
  if (const __CFUUID* u = AsUUID(uuid)) std::memcpy(&out, u->bytes.data(), 16);
  return out;
}

CFUUIDRef CFUUIDCreateFromString(CFAllocatorRef alloc, CFStringRef uuidStr) {
  CFUUIDBytes bytes;
  // Fails on the wrong length, a misplaced dash or a non-hex digit; a throw during the conversion
  // also counts as failure.
  bool parsed =
      tb::GuardedOr(false, [&] { return tb::ParseUUID(tb::Utf8FromCFString(uuidStr), &bytes); });
  if (!parsed) return nullptr;
  return CFUUIDCreateFromUUIDBytes(alloc, bytes);
}

CFStringRef CFUUIDCreateString(CFAllocatorRef, CFUUIDRef uuid) {
  const __CFUUID* u = AsUUID(uuid);
  if (!u) return nullptr;
  static constexpr char kHex[] = "0123456789ABCDEF";
  return tb::GuardedOr<CFStringRef>(nullptr, [&] {
    std::string text;
    for (size_t i = 0; i < 16; ++i) {
      // A dash before bytes 4, 6, 8 and 10 gives the 8-4-4-4-12 grouping; a byte 0xAB becomes
      // "AB".
      if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
      text.push_back(kHex[u->bytes[i] >> 4]);
      text.push_back(kHex[u->bytes[i] & 0xF]);
    }
    return tb::CFStringFromUtf8(text);
  });
}
