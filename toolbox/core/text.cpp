/*
 * Converts text between Mac Roman, UTF-8, UTF-16 and UTF-32 by way of char32_t code points. The
 * strict decoders give nothing for the whole input at the first bad sequence or unmappable
 * character. UTF-16 decoding instead replaces an unpaired surrogate with U+FFFD, and the lossy Mac
 * Roman encoder writes '?' for any character it cannot map. The encoders take code points as given
 * and do no checking. Mac Roman goes both ways through kMacRomanHigh, indexed by byte - 0x80 in
 * one direction and searched in the other.
 */
#include "toolbox/core/text.h"

#include <algorithm>
#include <array>

namespace tb {
namespace {

// Unicode characters of Mac Roman bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> kMacRomanHigh = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
    0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3,
    0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA,
    0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE,
    0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

bool IsSurrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}

}  // namespace

char32_t UnicodeFromMacRoman(unsigned char byte) {
  // Bytes below 0x80 are ASCII and map to themselves.
  return byte < 0x80 ? byte : kMacRomanHigh[byte - 0x80];
}

std::optional<unsigned char> MacRomanFromUnicode(char32_t c) {
  if (c < 0x80) return static_cast<unsigned char>(c);
  // A linear search over 128 entries; the first match gives the byte.
  for (size_t i = 0; i < kMacRomanHigh.size(); ++i) {
    if (kMacRomanHigh[i] == c) return static_cast<unsigned char>(0x80 + i);
  }
  return std::nullopt;
}

std::optional<char32_t> DecodeUtf8Char(std::string_view utf8, size_t* length) {
  if (utf8.empty()) return std::nullopt;
  unsigned char lead = utf8[0];
  if (lead < 0x80) {
    *length = 1;
    return lead;
  }
  size_t extra;
  char32_t c, min;
  // The lead byte's high bits give the number of continuation bytes and the payload bits it
  // carries.
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, c = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, c = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, c = lead & 0x07, min = 0x10000;
  } else {
    return std::nullopt;
  }
  // A sequence cut short by the end of the input fails.
  if (utf8.size() <= extra) return std::nullopt;
  for (size_t k = 1; k <= extra; ++k) {
    unsigned char next = utf8[k];
    if ((next & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    c = (c << 6) | (next & 0x3F);
  }
  // Rejects overlong forms (C0 80 decodes to 0, below the minimum of 0x80), values past U+10FFFF,
  // and surrogates; *length is set only on success.
  if (c < min || c > 0x10FFFF || IsSurrogate(c)) return std::nullopt;
  *length = extra + 1;
  return c;
}

std::optional<std::u32string> DecodeUtf8(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    size_t length = 0;
    auto c = DecodeUtf8Char(utf8.substr(i), &length);
    // One bad sequence anywhere discards the whole result.
    if (!c) return std::nullopt;
    out.push_back(*c);
    i += length;
  }
  return out;
}

// Does no validation: the value's size picks 1 to 4 bytes, so U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) AppendUtf8(out, c);
  return out;
}

std::u32string DecodeUtf16(std::u16string_view utf16) {
  std::u32string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      // A high and a low surrogate combine: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (IsSurrogate(c)) {
      c = 0xFFFD;
    }
    out.push_back(c);
  }
  return out;
}

std::u16string EncodeUtf16(std::u32string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (c >= 0x10000) {
      // 0x1F600 less 0x10000 is 0xF600, which splits into top ten bits 0x3D and low ten bits
      // 0x200, giving D83D DE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::optional<std::u16string> Utf16FromUtf8(std::string_view utf8) {
  auto decoded = DecodeUtf8(utf8);
  if (!decoded) return std::nullopt;
  return EncodeUtf16(*decoded);
}

std::string Utf8FromUtf16(std::u16string_view utf16) {
  // ASCII is the same in both: the common case, without a decoded copy between.
  if (std::all_of(utf16.begin(), utf16.end(), [](char16_t c) { return c < 0x80; })) {
    return std::string(utf16.begin(), utf16.end());
  }
  return EncodeUtf8(DecodeUtf16(utf16));
}

std::optional<std::string> MacRomanFromUtf8(std::string_view utf8) {
  auto decoded = DecodeUtf8(utf8);
  if (!decoded) return std::nullopt;
  std::string out;
  out.reserve(decoded->size());
  for (char32_t c : *decoded) {
    auto byte = MacRomanFromUnicode(c);
    // One character with no Mac Roman byte fails the whole conversion.
    if (!byte) return std::nullopt;
    out.push_back(static_cast<char>(*byte));
  }
  return out;
}

std::string Utf8FromMacRoman(std::string_view macRoman) {
  std::string out;
  out.reserve(macRoman.size());
  for (unsigned char byte : macRoman) AppendUtf8(out, UnicodeFromMacRoman(byte));
  return out;
}

std::u16string Utf16FromMacRoman(std::string_view macRoman) {
  std::u32string text;
  // Mac Roman maps every byte, so this conversion never fails.
  for (unsigned char byte : macRoman) text.push_back(UnicodeFromMacRoman(byte));
  return EncodeUtf16(text);
}

std::string MacRomanFromUtf16Lossy(std::u16string_view text, size_t limit) {
  std::string bytes;
  for (char32_t c : DecodeUtf16(text)) {
    // The check runs before each push, so the output never exceeds limit bytes; a limit of 0 gives
    // an empty string.
    if (bytes.size() == limit) break;
    // A character with no Mac Roman byte becomes '?'.
    bytes.push_back(static_cast<char>(MacRomanFromUnicode(c).value_or('?')));
  }
  return bytes;
}

}  // namespace tb
