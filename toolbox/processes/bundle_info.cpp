/*
 * Reads a bundle's Info.plist with libplist and picks out its package type, signature, name and
 * background-only flag. Each falls back to 0, empty or false when the key is missing or holds the
 * wrong kind of value. Only the first 1 MiB of the file is read. Strings with an embedded NUL
 * count as absent. The parsed tree is owned by a unique_ptr, so every return frees it.
 */
#include "toolbox/processes/bundle_info.h"

#include <plist/plist.h>

#include <fstream>
#include <memory>
#include <vector>

namespace tb::processes {
namespace {

// 1 MiB; a longer file is cut at this length before parsing.
constexpr std::streamsize kMaxInfoPlist = 1 << 20;

std::string StringValue(plist_t dict, const char* key) {
  plist_t node = plist_dict_get_item(dict, key);
  if (!node || plist_get_node_type(node) != PLIST_STRING) return {};
  // Not plist_get_string_val: libplist asserts (aborts) on a string holding a NUL character.
  uint64_t length = 0;
  const char* value = plist_get_string_ptr(node, &length);
  if (!value) return {};
  std::string text(value, static_cast<size_t>(length));
  // A value containing a NUL is treated as missing, the same as a wrong node type.
  return text.find('\0') == std::string::npos ? text : std::string();
}

OSType CodeValue(plist_t dict, const char* key) {
  std::string text = StringValue(dict, key);
  if (text.size() != 4) return 0;
  OSType code = 0;
  // Packs big-endian, first character in the high byte: "abcd" gives 0x61626364.
  for (unsigned char c : text) code = (code << 8) | c;
  return code;
}

bool BoolValue(plist_t dict, const char* key) {
  plist_t node = plist_dict_get_item(dict, key);
  if (!node) return false;
  if (plist_get_node_type(node) == PLIST_BOOLEAN) {
    uint8_t value = 0;
    plist_get_bool_val(node, &value);
    return value != 0;
  }
  std::string text = StringValue(dict, key);
  // Besides a real boolean, only the exact strings "1", "YES" and "true" count as true; "yes" is
  // false.
  return text == "1" || text == "YES" || text == "true";
}

}  // namespace

BundleFacts ReadBundleFacts(const std::filesystem::path& bundle) {
  BundleFacts facts;
  std::ifstream in(bundle / "Contents" / "Info.plist", std::ios::binary);
  if (!in) return facts;
  std::vector<char> bytes(kMaxInfoPlist);
  // gcount then trims the buffer to what was actually read.
  in.read(bytes.data(), kMaxInfoPlist);
  bytes.resize(static_cast<size_t>(in.gcount()));
  if (bytes.empty()) return facts;
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
  // plist_free runs on every return below once root is non-null; a failed parse leaves root null
  // and nothing is freed.
  std::unique_ptr<void, void (*)(plist_t)> owner(root, plist_free);
  if (!root || plist_get_node_type(root) != PLIST_DICT) return facts;
  facts.type = CodeValue(root, "CFBundlePackageType");
  facts.signature = CodeValue(root, "CFBundleSignature");
  facts.name = StringValue(root, "CFBundleName");
  // An empty or NUL-containing CFBundleName falls back to the executable's name.
  if (facts.name.empty()) facts.name = StringValue(root, "CFBundleExecutable");
  facts.backgroundOnly = BoolValue(root, "LSBackgroundOnly");
  return facts;
}

}  // namespace tb::processes
