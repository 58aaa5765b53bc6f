// Names in line-based output (journals, script transcripts): a name is data, so nothing in it
// may end a line, start another or drive the terminal that shows it.
#include <cstdio>

#include "toolbox/core/text.h"
#include "toolbox/host/HostStrings.h"

namespace tb {
namespace {

void AppendEscape(std::string& out, const char* format, unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, format, value);
  out += text;
}

}  // namespace

std::string EscapeForLine(std::string_view text, char quote) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    // Printable ASCII, most of any name, as it is.
    if (const auto b = static_cast<unsigned char>(text[i]);
        b >= 0x20 && b < 0x7F && b != '\\' && b != static_cast<unsigned char>(quote)) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    size_t length = 0;
    auto c = DecodeUtf8Char(text.substr(i), &length);
    if (!c) {  // not UTF-8: the byte as it is, never raw
      AppendEscape(out, "\\x%02X", static_cast<unsigned char>(text[i]));
      ++i;
      continue;
    }
    switch (*c) {
      case '\\':
        out += "\\\\";
        break;
      case '\0':
        out += "\\0";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (*c < 0x20 || *c == 0x7F) {
          AppendEscape(out, "\\x%02X", static_cast<unsigned>(*c));
        } else if (*c >= 0x80 && *c <= 0x9F) {  // C1 controls: NEL, CSI and the like
          AppendEscape(out, "\\u%04X", static_cast<unsigned>(*c));
        } else {
          if (quote && *c == static_cast<unsigned char>(quote)) out += '\\';
          out.append(text.substr(i, length));
        }
    }
    i += length;
  }
  return out;
}

}  // namespace tb
