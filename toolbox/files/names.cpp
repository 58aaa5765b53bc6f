/*
 * Converts item names between Linux leaves (bytes, usually UTF-8) and toolbox names in Mac Roman
 * or UTF-16, swapping ':' and '/' each way. Plain ASCII skips decoding in every direction. An
 * FSSpec name that won't fit in 63 Mac Roman bytes is shortened to a prefix, '#', the item's ID in
 * hexadecimal and, for files, the extension, and ShortenedNameId reads that ID back.
 */
#include "toolbox/files/names.h"

#include <algorithm>
#include <cstdio>

#include "toolbox/core/text.h"

namespace tb::files {
namespace {

bool IsPlainAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string Swap(std::string text, char from, char to) {
  std::replace(text.begin(), text.end(), from, to);
  return text;
}

// The extension a shortened name keeps: '.' and 1 to 5 printable ASCII characters.
std::string_view Extension(std::string_view leaf) {
  auto dot = leaf.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  auto ext = leaf.substr(dot);
  if (ext.size() < 2 || ext.size() > 6) return {};
  for (char c : ext.substr(1)) {
    if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E) return {};
  }
  return ext;
}

// Mac Roman text of the characters that have a Mac Roman form.
std::string MappableMacRoman(std::string_view utf8) {
  std::string out;
  if (auto decoded = DecodeUtf8(utf8)) {
    for (char32_t c : *decoded) {
      if (auto b = MacRomanFromUnicode(c)) out.push_back(static_cast<char>(*b));
    }
  } else {
    for (char c : utf8) {
      if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F) {
        out.push_back(c);
      }
    }
  }
  return out;
}

}  // namespace

std::string SpecNameFromLinux(std::string_view leaf, uint32_t id, bool isFolder) {
  bool plainAscii =
      leaf.size() <= kSpecNameLimit &&
      std::all_of(leaf.begin(), leaf.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
  if (plainAscii) return Swap(std::string(leaf), ':', '/');  // the common case, without decoding
  if (auto roman = MacRomanFromUtf8(leaf); roman && roman->size() <= kSpecNameLimit) {
    return Swap(std::move(*roman), ':', '/');
  }
  // As an example, a 70-byte ASCII stem with ".txt" and ID 0x1A2B gives the tag "#1A2B" (5 bytes)
  // and room = 63 − 5 − 4 = 54. The result is 54 stem bytes, the tag and ".txt", 63 bytes in all.
  std::string_view ext = isFolder ? std::string_view{} : Extension(leaf);
  char tag[16];
  // %X of a 32-bit ID is at most 8 digits, so the tag fits in 16 bytes and room is never below 63
  // − 9 − 6 = 48.
  std::snprintf(tag, sizeof tag, "#%X", id);
  std::string prefix = MappableMacRoman(leaf.substr(0, leaf.size() - ext.size()));
  size_t room = kSpecNameLimit - std::string_view(tag).size() - ext.size();
  if (prefix.size() > room) prefix.resize(room);
  return Swap(prefix + tag + std::string(ext), ':', '/');
}

std::optional<std::string> LinuxNameFromToolbox(std::string_view macRoman) {
  // ':' is the toolbox path separator, so a name holding it is a path, not a leaf.
  if (macRoman.empty() || macRoman.find(':') != std::string_view::npos) return std::nullopt;
  // ASCII is the same in both encodings: the common case, without converting.
  std::string utf8 =
      Swap(IsPlainAscii(macRoman) ? std::string(macRoman) : Utf8FromMacRoman(macRoman), '/', ':');
  // After the swap, "." and ".." would name the folder or its parent, and a NUL would cut the name
  // short in system calls.
  if (utf8 == "." || utf8 == ".." || utf8.find('\0') != std::string::npos) return std::nullopt;
  return utf8;
}

// Takes up to 8 uppercase hex digits after the last '#', which must end the name or be followed by
// '.'. "a#1A2B.jpg" gives 0x1A2B, "a#1a" gives nothing, and nine digits are refused because the
// loop reads a ninth.
std::optional<uint32_t> ShortenedNameId(std::string_view name) {
  auto hash = name.rfind('#');
  if (hash == std::string_view::npos) return std::nullopt;
  uint64_t id = 0;
  size_t i = hash + 1, digits = 0;
  for (; i < name.size() && digits <= 8; ++i, ++digits) {
    char c = name[i];
    int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (v < 0) break;
    id = id * 16 + static_cast<uint64_t>(v);
  }
  if (digits == 0 || digits > 8) return std::nullopt;
  if (i < name.size() && name[i] != '.') return std::nullopt;
  return static_cast<uint32_t>(id);
}

std::u16string UnicodeNameFromLinux(std::string_view leaf) {
  std::u16string out;
  if (IsPlainAscii(leaf)) {
    out.assign(leaf.begin(), leaf.end());
  } else if (auto decoded = DecodeUtf8(leaf)) {
    out = EncodeUtf16(*decoded);
  } else {
    out = *Utf16FromUtf8(Utf8FromMacRoman(leaf));  // not UTF-8: shown byte by byte
  }
  std::replace(out.begin(), out.end(), u':', u'/');
  return out;
}

size_t UnicodeNameFromLinux(std::string_view leaf, char16_t* out, size_t capacity) {
  // ASCII, the common case, without a string between: every listed item's name is asked for.
  if (IsPlainAscii(leaf)) {
    const size_t n = std::min(leaf.size(), capacity);
    for (size_t i = 0; i < n; ++i) out[i] = leaf[i] == ':' ? u'/' : static_cast<char16_t>(leaf[i]);
    return n;
  }
  std::u16string name = UnicodeNameFromLinux(leaf);
  const size_t n = std::min(name.size(), capacity);
  std::copy_n(name.begin(), n, out);
  return n;
}

// Follows the Mac Roman rules: a name holding ':' is refused and '/' becomes ':'.
std::optional<std::string> LinuxNameFromUnicode(std::u16string_view name) {
  if (name.empty()) return std::nullopt;
  std::u16string swapped(name);
  if (swapped.find(u':') != std::u16string::npos) return std::nullopt;
  std::replace(swapped.begin(), swapped.end(), u'/', u':');
  std::string utf8 = Utf8FromUtf16(swapped);
  if (utf8 == "." || utf8 == ".." || utf8.find('\0') != std::string::npos) return std::nullopt;
  return utf8;
}

}  // namespace tb::files
