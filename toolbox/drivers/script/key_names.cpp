/*
 * Converts between script text and key events. Modifier sets are written as table names joined by
 * '+', such as "cmd+shift", or as "none" for no modifiers. A key is written as a name from a small
 * table or as a single character, optionally after modifiers. KeyText writes named keys by their
 * table name and any other character as UTF-8.
 */
#include "toolbox/host/ScriptInput.h"

#include "toolbox/core/text.h"
#include "toolbox/events/events.h"

namespace tb::drivers::script {
namespace {

struct KeyName {
  std::string_view name;
  UInt32 mask;
};

// This order fixes the order ModifiersText writes names in, so "shift+cmd" is parsed and then
// written back as "cmd+shift".
constexpr KeyName kKeys[] = {
    {"cmd", cmdKey},       {"shift", shiftKey},     {"caps", alphaLock},
    {"option", optionKey}, {"control", controlKey},
};

struct NamedKey {
  std::string_view name;
  UInt16 charCode;
};

constexpr NamedKey kNamedKeys[] = {
    {"return", 13}, {"enter", 3}, {"escape", 27}, {"tab", 9}, {"backspace", 8}, {"space", 32},
};

}  // namespace

bool ParseModifiers(std::string_view text, UInt32* modifiers) {
  if (text == "none") {
    *modifiers = 0;
    return true;
  }
  UInt32 result = 0;
  // Each '+'-separated part must be a table name, so an empty part fails: "cmd+" fails, and so
  // does "". A repeated name only ORs the same bit in again.
  while (true) {
    size_t plus = text.find('+');
    std::string_view part = text.substr(0, plus);
    bool known = false;
    for (const KeyName& key : kKeys) {
      if (part == key.name) {
        result |= key.mask;
        known = true;
      }
    }
    if (!known) return false;
    if (plus == std::string_view::npos) break;
    text.remove_prefix(plus + 1);
  }
  *modifiers = result;
  return true;
}

std::string ModifiersText(UInt32 modifiers) {
  std::string text;
  for (const KeyName& key : kKeys) {
    if (!(modifiers & key.mask)) continue;
    if (!text.empty()) text += '+';
    text += key.name;
  }
  // No bits set, or only bits outside the table, gives "none", which ParseModifiers reads back as
  // 0.
  return text.empty() ? "none" : text;
}

bool ParseKey(std::string_view text, UInt16* charCode, UInt32* modifiers) {
  // The key follows the last '+' that is not the text's last character, so "cmd++" is '+'.
  size_t plus = text.size() < 2 ? std::string_view::npos : text.rfind('+', text.size() - 2);
  // A lone "+" has size 1, so no '+' is searched for and it is the key itself, with no modifiers.
  std::string_view key = plus == std::string_view::npos ? text : text.substr(plus + 1);
  UInt32 held = 0;
  if (plus != std::string_view::npos && !ParseModifiers(text.substr(0, plus), &held)) return false;
  for (const NamedKey& named : kNamedKeys) {
    if (key == named.name) {
      *charCode = named.charCode;
      *modifiers = held;
      return true;
    }
  }
  // Otherwise the key must decode to exactly one code point that fits the 16-bit charCode and is
  // not below 0x20 or in 0x7F–0x9F. For example, "é" gives 0xE9.
  auto decoded = DecodeUtf8(key);
  if (!decoded || decoded->size() != 1 || (*decoded)[0] < 0x20 || (*decoded)[0] > 0xFFFF ||
      ((*decoded)[0] >= 0x7F && (*decoded)[0] < 0xA0)) {
    return false;
  }
  *charCode = static_cast<UInt16>((*decoded)[0]);
  *modifiers = held;
  return true;
}

std::string KeyText(UInt16 charCode, UInt32 modifiers) {
  std::string key;
  for (const NamedKey& named : kNamedKeys) {
    // The table's codes are distinct, so at most one name matches. Space (32) is written "space",
    // not as a blank.
    if (named.charCode == charCode) key = named.name;
  }
  if (key.empty()) AppendUtf8(key, charCode);
  return modifiers == 0 ? key : ModifiersText(modifiers) + "+" + key;
}

}  // namespace tb::drivers::script
