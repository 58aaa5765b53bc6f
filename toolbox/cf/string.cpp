/*
 * Implements CFString as UTF-16 text held in __CFString objects. The creation calls decode C,
 * Pascal or raw byte input through DecodeBytes into a new object owned by the caller.
 * ConstantString instead interns literals in a process-wide table as immortal objects that retain
 * and release ignore. Readers work on CFStringView, a view into the stored text, and the C and
 * Pascal getters encode that text with EncodeText before copying it into the caller's buffer.
 */
#include "toolbox/cf/string.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "toolbox/cf/string_encoding.h"
#include "toolbox/cf/string_object.h"
#include "toolbox/core/guard.h"
#include "toolbox/core/text.h"

using tb::cf::AsString;

namespace {

CFStringRef NewString(std::u16string text) {
  // The new object starts with one reference, which passes to the caller.
  return new __CFString(std::move(text));
}

CFStringRef NewStringFromBytes(std::string_view bytes, CFStringEncoding encoding) {
  std::optional<std::u16string> text = tb::cf::DecodeBytes(bytes, encoding);
  // Bytes that the encoding cannot decode give null rather than a partial string.
  return text ? NewString(std::move(*text)) : nullptr;
}

}  // namespace

namespace tb {

CFStringRef ConstantString(std::string_view utf8) {
  static std::mutex lock;
  // The table is never deleted, so interned strings outlive static destruction; std::less<> lets
  // find take the string_view without building a std::string.
  static auto* table = new std::map<std::string, CFStringRef, std::less<>>();
  return GuardedOr<CFStringRef>(nullptr, [&]() -> CFStringRef {
    std::lock_guard guard(lock);
    // The same literal text always returns the same object.
    if (auto found = table->find(utf8); found != table->end()) return found->second;
    // Literals are UTF-8 source text; bytes that are not UTF-8 are read as Mac Roman.
    std::optional<std::u16string> text = tb::cf::DecodeBytes(utf8, kCFStringEncodingUTF8);
    if (!text) text = tb::cf::DecodeBytes(utf8, kCFStringEncodingMacRoman);
    auto string = std::make_unique<__CFString>(std::move(*text));
    // Marking it immortal means a CFRelease on a constant cannot free the object still stored in
    // the table.
    string->makeImmortal();
    table->emplace(std::string(utf8), string.get());
    return string.release();
  });
}

}  // namespace tb

CFStringRef __CFStringMakeConstantString(const char* utf8) {
  // A null pointer is treated as the empty literal.
  return tb::ConstantString(utf8 ? utf8 : "");
}

namespace tb {

std::string Utf8FromCFString(CFStringRef string) {
  return Utf8FromUtf16(CFStringView(string));
}

CFStringRef CFStringFromUtf8(std::string_view utf8) {
  return NewString(cf::LenientUtf16FromUtf8(utf8));
}

std::u16string_view CFStringView(CFStringRef string) {
  const __CFString* s = AsString(string);
  // The view points into the object's text and stays valid only while that object lives and its
  // text is unchanged; a null from AsString gives an empty view.
  return s ? std::u16string_view(s->text) : std::u16string_view();
}

CFStringRef CFStringFromUtf16(std::u16string_view utf16) {
  return NewString(std::u16string(utf16));
}

}  // namespace tb

CFTypeID CFStringGetTypeID(void) {
  return tb::cf::kStringTypeID;
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* cStr, CFStringEncoding encoding) {
  if (!cStr) return nullptr;
  return tb::GuardedOr<CFStringRef>(
      nullptr, [&] { return NewStringFromBytes(std::string_view(cStr), encoding); });
}

CFStringRef CFStringCreateWithPascalString(CFAllocatorRef, ConstStr255Param pStr,
                                           CFStringEncoding encoding) {
  if (!pStr) return nullptr;
  return tb::GuardedOr<CFStringRef>(nullptr, [&] {
    // The first byte is the length, so {3, 'a', 'b', 'c'} reads "abc" and no terminator is needed.
    return NewStringFromBytes(std::string_view(reinterpret_cast<const char*>(pStr + 1), pStr[0]),
                              encoding);
  });
}

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* chars, CFIndex numChars) {
  // Null chars are allowed only with a zero count, which gives an empty string.
  if (numChars < 0 || (!chars && numChars > 0)) return nullptr;
  return tb::GuardedOr<CFStringRef>(nullptr, [&] {
    return NewString(
        std::u16string(reinterpret_cast<const char16_t*>(chars), static_cast<size_t>(numChars)));
  });
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean) {
  if (numBytes < 0 || (!bytes && numBytes > 0)) return nullptr;
  return tb::GuardedOr<CFStringRef>(nullptr, [&] {
    return NewStringFromBytes(
        std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(numBytes)),
        encoding);
  });
}

CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef theString) {
  const __CFString* s = AsString(theString);
  if (!s) return nullptr;
  // An immutable string can be shared rather than copied.
  if (!s->isMutable) return static_cast<CFStringRef>(CFRetain(s));
  // A mutable string's current text is copied into a new object.
  return tb::GuardedOr<CFStringRef>(nullptr, [&] { return NewString(s->text); });
}

CFIndex CFStringGetLength(CFStringRef theString) {
  // Counts UTF-16 code units, so a character outside the Basic Multilingual Plane counts as 2; a
  // null string gives 0.
  return static_cast<CFIndex>(tb::CFStringView(theString).size());
}

UniChar CFStringGetCharacterAtIndex(CFStringRef theString, CFIndex idx) {
  std::u16string_view text = tb::CFStringView(theString);
  // Out-of-range indexes return 0 instead of reading past the text.
  if (idx < 0 || static_cast<size_t>(idx) >= text.size()) return 0;
  return text[static_cast<size_t>(idx)];
}

void CFStringGetCharacters(CFStringRef theString, CFRange range, UniChar* buffer) {
  std::u16string_view text = tb::CFStringView(theString);
  // The length is compared with the room left after location rather than with location plus
  // length, so huge values cannot overflow; for example, with 5 characters, location 3 and length
  // 3 fail because 3 > 2, and nothing is copied.
  if (!buffer || range.location < 0 || range.length <= 0 ||
      static_cast<size_t>(range.location) > text.size() ||
      static_cast<size_t>(range.length) > text.size() - static_cast<size_t>(range.location)) {
    return;
  }
  std::memcpy(buffer, text.data() + range.location,
              static_cast<size_t>(range.length) * sizeof(UniChar));
}

Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize,
                           CFStringEncoding encoding) {
  if (!AsString(theString) || !buffer || bufferSize <= 0) return false;
  return tb::GuardedOr<Boolean>(false, [&]() -> Boolean {
    std::optional<std::string> bytes = tb::cf::EncodeText(tb::CFStringView(theString), encoding);
    // The whole text must fit along with its terminator, so 5 encoded bytes need a bufferSize of
    // at least 6; text the encoding cannot represent fails instead of being truncated.
    if (!bytes || bytes->size() >= static_cast<size_t>(bufferSize)) return false;
    std::memcpy(buffer, bytes->data(), bytes->size());
    buffer[bytes->size()] = '\0';
    return true;
  });
}

Boolean CFStringGetPascalString(CFStringRef theString, StringPtr buffer, CFIndex bufferSize,
                                CFStringEncoding encoding) {
  if (!AsString(theString) || !buffer || bufferSize <= 0) return false;
  return tb::GuardedOr<Boolean>(false, [&]() -> Boolean {
    std::optional<std::string> bytes = tb::cf::EncodeText(tb::CFStringView(theString), encoding);
    // The length byte caps the text at 255 bytes, and the buffer must hold the text plus that
    // byte, so 255 bytes need a bufferSize of 256; no terminator is written.
    if (!bytes || bytes->size() > 255 || bytes->size() >= static_cast<size_t>(bufferSize)) {
      return false;
    }
    buffer[0] = static_cast<unsigned char>(bytes->size());
    std::memcpy(buffer + 1, bytes->data(), bytes->size());
    return true;
  });
}
