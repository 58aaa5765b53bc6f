#include "toolbox/files/catalog_order.h"

#include <glib.h>

#include "toolbox/files/names.h"

namespace tb::files {
namespace {

// Code points HFS+ skips when comparing names: joiners, direction marks and embeddings,
// deprecated format characters and the byte-order mark.
bool Ignored(char32_t c) {
  return (c >= 0x200C && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x206A && c <= 0x206F) || c == 0xFEFF;
}

// HFS+ leaves these ranges as they are when it decomposes a name (punctuation and symbols,
// CJK compatibility ideographs).
bool KeptWhole(char32_t c) {
  return (c >= 0x2000 && c <= 0x2FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0x2F800 && c <= 0x2FAFF);
}

char32_t Fold(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
  return static_cast<char32_t>(g_unichar_tolower(static_cast<gunichar>(c)));
}

void AppendUnit(std::string& out, char32_t unit) {
  out.push_back(static_cast<char>(unit >> 8));
  out.push_back(static_cast<char>(unit & 0xFF));
}

void Append(std::string& out, char32_t c) {
  if (Ignored(c)) return;
  c = Fold(c);
  if (c >= 0x10000) {
    c -= 0x10000;
    AppendUnit(out, 0xD800 + (c >> 10));
    AppendUnit(out, 0xDC00 + (c & 0x3FF));
  } else {
    AppendUnit(out, c);
  }
}

}  // namespace

std::string CatalogKey(std::string_view linuxLeaf) {
  std::string out;
  bool ascii = true;
  for (char c : linuxLeaf) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    // The catalog holds ':' where Linux has '/', and the other way round. No ASCII character is
    // ignored, and folding it is lowering its case.
    out.resize(2 * linuxLeaf.size());
    for (size_t i = 0; i < linuxLeaf.size(); ++i) {
      char c = linuxLeaf[i];
      if (c == ':') c = '/';
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      out[2 * i] = '\0';
      out[2 * i + 1] = c;
    }
    return out;
  }
  out.reserve(2 * linuxLeaf.size());
  std::u16string name = UnicodeNameFromLinux(linuxLeaf);
  for (size_t i = 0; i < name.size(); ++i) {
    char32_t c = name[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
        name[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (name[++i] - 0xDC00);
    }
    if (c < 0x80 || KeptWhole(c)) {
      Append(out, c);
      continue;
    }
    gunichar parts[G_UNICHAR_MAX_DECOMPOSITION_LENGTH];
    gsize count = g_unichar_fully_decompose(static_cast<gunichar>(c), FALSE, parts,
                                            G_UNICHAR_MAX_DECOMPOSITION_LENGTH);
    for (gsize k = 0; k < count; ++k) Append(out, parts[k]);
  }
  return out;
}

bool CatalogBefore(std::string_view keyA, std::string_view leafA, std::string_view keyB,
                   std::string_view leafB) {
  if (int c = keyA.compare(keyB); c != 0) return c < 0;
  return leafA < leafB;
}

}  // namespace tb::files
