/*
 * Turns raw item text into UTF-8 that a menu can show. Characters decodes the text into code
 * points, replacing each malformed byte and each control character with U+FFFD. PrintableText
 * re-encodes all of them. ShownText cuts the list in the middle to kWidestLabelChars, and IsCut
 * says whether that cut happens.
 */
#include "desktop/menu_service/menu_labels.h"

#include <glib.h>

#include <vector>

namespace desktop::menu_service {
namespace {

constexpr gunichar kReplacement = 0xFFFD;

// The text's characters, each malformed byte and control character replaced.
std::vector<gunichar> Characters(std::string_view text) {
  std::vector<gunichar> out;
  const char* at = text.data();
  const char* end = at + text.size();
  while (at < end) {
    gunichar c = g_utf8_get_char_validated(at, end - at);
    // -1 marks an invalid sequence and -2 an incomplete one at the end; either way one byte is
    // skipped, and decoding resumes at the next byte.
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      out.push_back(kReplacement);
      ++at;
      continue;
    }
    out.push_back(g_unichar_iscntrl(c) ? kReplacement : c);
    at = g_utf8_next_char(at);
  }
  return out;
}

void Append(std::string& out, gunichar c) {
  // Six bytes is the most that g_unichar_to_utf8 writes, and its return value is the length
  // appended.
  char buffer[6];
  out.append(buffer, g_unichar_to_utf8(c, buffer));
}

}  // namespace

std::string PrintableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (gunichar c : Characters(text)) Append(out, c);
  return out;
}

std::string ShownText(std::string_view text) {
  std::vector<gunichar> chars = Characters(text);
  std::string out;
  out.reserve(text.size());
  if (chars.size() <= kWidestLabelChars) {
    for (gunichar c : chars) Append(out, c);
    return out;
  }
  // Both ends kept, as the desktop's menus keep them: the extension usually says what it is.
  size_t head = (kWidestLabelChars - 1) / 2;
  size_t tail = kWidestLabelChars - 1 - head;
  for (size_t i = 0; i < head; ++i) Append(out, chars[i]);
  Append(out, 0x2026);
  for (size_t i = chars.size() - tail; i < chars.size(); ++i) Append(out, chars[i]);
  return out;
}

// Counts characters after decoding, so it agrees with ShownText even for text with malformed
// bytes.
bool IsCut(std::string_view text) {
  return Characters(text).size() > kWidestLabelChars;
}

}  // namespace desktop::menu_service
