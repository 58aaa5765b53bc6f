/*
 * Mutable CF strings keep UTF-16 text, and each append call extends that text in place. Every
 * append first passes the target through MutableString, so a null, non-string or immutable
 * reference makes the call do nothing. The allocating work runs under a guard, so a thrown failure
 * ends the call quietly. Byte input is decoded with the given encoding before it is appended.
 */
#include <cstring>

#include "toolbox/cf/string.h"
#include "toolbox/cf/string_encoding.h"
#include "toolbox/cf/string_object.h"
#include "toolbox/core/guard.h"

namespace {

// Gives nullptr unless AsString yields a string whose isMutable flag is set; the callers treat
// nullptr as "do nothing".
__CFString* MutableString(CFMutableStringRef theString) {
  const __CFString* s = tb::cf::AsString(theString);
  return s && s->isMutable ? const_cast<__CFString*>(s) : nullptr;
}

// When DecodeBytes gives no text for these bytes and this encoding, nothing is appended.
void AppendBytes(CFMutableStringRef theString, std::string_view bytes, CFStringEncoding encoding) {
  __CFString* s = MutableString(theString);
  if (!s) return;
  tb::GuardedVoid([&] {
    if (std::optional<std::u16string> text = tb::cf::DecodeBytes(bytes, encoding)) s->text += *text;
  });
}

}  // namespace

// The allocator and capacity arguments are unused; a thrown allocation failure gives nullptr.
CFMutableStringRef CFStringCreateMutable(CFAllocatorRef, CFIndex) {
  return tb::GuardedOr<CFMutableStringRef>(nullptr,
                                           [] { return new __CFString(std::u16string(), true); });
}

// Copies the UTF-16 content of theString, so later appends never change the source.
CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef, CFIndex, CFStringRef theString) {
  return tb::GuardedOr<CFMutableStringRef>(
      nullptr, [&] { return new __CFString(std::u16string(tb::CFStringView(theString)), true); });
}

void CFStringAppend(CFMutableStringRef theString, CFStringRef appendedString) {
  __CFString* s = MutableString(theString);
  if (!s) return;
  // Copy first: the appended string may be the string itself.
  tb::GuardedVoid([&] {
    std::u16string tail(tb::CFStringView(appendedString));
    s->text += tail;
  });
}

void CFStringAppendCString(CFMutableStringRef theString, const char* cStr,
                           CFStringEncoding encoding) {
  // The C string runs to its first NUL, and that NUL is not appended.
  if (cStr) AppendBytes(theString, std::string_view(cStr), encoding);
}

void CFStringAppendPascalString(CFMutableStringRef theString, ConstStr255Param pStr,
                                CFStringEncoding encoding) {
  if (pStr) {
    // Byte 0 of a Pascal string is its length, 0 to 255, and the characters follow it.
    AppendBytes(theString, std::string_view(reinterpret_cast<const char*>(pStr + 1), pStr[0]),
                encoding);
  }
}

void CFStringAppendCharacters(CFMutableStringRef theString, const UniChar* chars,
                              CFIndex numChars) {
  __CFString* s = MutableString(theString);
  // A zero or negative count appends nothing.
  if (!s || !chars || numChars <= 0) return;
  tb::GuardedVoid([&] {
    s->text.append(reinterpret_cast<const char16_t*>(chars), static_cast<size_t>(numChars));
  });
}
