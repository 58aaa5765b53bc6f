// Reading interface files with pugixml into the model. Unknown elements and attributes are
// ignored, so that a later version's files still open; wrong values of known ones refuse the
// whole file, so that nothing half-read reaches the screen.
#include <pugixml.hpp>

#include <charconv>
#include <map>

#include "toolbox/core/text.h"
#include "toolbox/windows/nib_model.h"

namespace tb::nib {
namespace {

// Thrown by every check below and caught only in ReadInterface, so one bad value anywhere unwinds
// the whole read and no partly filled Interface is returned.
struct Malformed {};

// One Reader serves one file: objects_ counts across all of its windows and menu bars, so the
// object limit applies to the file as a whole.
class Reader {
 public:
  Interface Read(const pugi::xml_node& root) {
    Interface result;
    // Only direct children named window or menubar are read, in document order; any other element
    // is skipped.
    for (pugi::xml_node node : root.children()) {
      std::string_view name = node.name();
      if (name == "window") {
        result.windows.push_back(ReadWindow(node));
      } else if (name == "menubar") {
        result.menuBars.push_back(ReadMenuBar(node));
      }
    }
    return result;
  }

 private:
  // Called once for each window, control, menu bar, menu and item; the 4097th such object refuses
  // the file.
  void Count() {
    if (++objects_ > kMaxObjects) throw Malformed{};
  }

  static std::u16string Text(const pugi::xml_node& node, const char* attribute) {
    // pugixml gives an empty string for a missing attribute, so an absent title or text reads as
    // empty text; only text that Utf16FromUtf8 rejects refuses the file.
    const char* value = node.attribute(attribute).value();
    auto text = Utf16FromUtf8(value);
    if (!text) throw Malformed{};
    return *text;
  }

  static std::string Name(const pugi::xml_node& node) {
    std::string name = node.attribute("name").value();
    // The name is required, and its size is counted in UTF-8 bytes, so names of 1 to 255 bytes
    // pass.
    if (name.empty() || name.size() > 255) throw Malformed{};
    return name;
  }

  static SInt32 Number(const pugi::xml_node& node, const char* attribute, SInt32 fallback,
                       SInt32 low = INT32_MIN, SInt32 high = INT32_MAX) {
    pugi::xml_attribute a = node.attribute(attribute);
    if (!a) return fallback;
    std::string_view text = a.value();
    SInt32 value = 0;
    // from_chars takes no leading blanks or plus sign and reports overflow, and it must consume
    // the whole text: "12" passes, while "+12", " 12", "12px" and "99999999999" are all refused.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number that parses but falls outside low..high is refused too: with Bounds' limits, a left
    // of "-16384" fails.
    if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high) {
      throw Malformed{};
    }
    return value;
  }

  // Matching is case-sensitive, so "True" or "on" refuse the file; only a missing attribute falls
  // back.
  static bool Flag(const pugi::xml_node& node, const char* attribute, bool fallback) {
    pugi::xml_attribute a = node.attribute(attribute);
    if (!a) return fallback;
    std::string_view text = a.value();
    if (text == "true" || text == "yes" || text == "1") return true;
    if (text == "false" || text == "no" || text == "0") return false;
    throw Malformed{};
  }

  static OSType Code(const pugi::xml_node& node, const char* attribute) {
    pugi::xml_attribute a = node.attribute(attribute);
    // An absent code means 0; a present one that is not exactly four Mac Roman characters refuses
    // the file.
    if (!a) return 0;
    OSType code = 0;
    if (!ParseFourCC(a.value(), &code)) throw Malformed{};
    return code;
  }

  static Rect Bounds(const pugi::xml_node& node) {
    constexpr SInt32 kLimit = 16383;  // so that left + width and top + height fit in a Rect
    // Each part is range-checked before the sums are formed, so they fit in SInt16: left 10 and
    // width 100 give right 110, and the largest edge is 16383 + 16383 = 32766.
    SInt32 left = Number(node, "left", 0, -kLimit, kLimit);
    SInt32 top = Number(node, "top", 0, -kLimit, kLimit);
    SInt32 width = Number(node, "width", 0, 0, kLimit);
    SInt32 height = Number(node, "height", 0, 0, kLimit);
    return Rect{static_cast<SInt16>(top), static_cast<SInt16>(left),
                static_cast<SInt16>(top + height), static_cast<SInt16>(left + width)};
  }

  // Space-separated names, each a bit of the result.
  template <typename T>
  static T Bits(const pugi::xml_node& node, const char* attribute,
                const std::map<std::string_view, T>& names) {
    // A missing attribute reads as "", giving no bits.
    T bits = 0;
    std::string_view text = node.attribute(attribute).value();
    while (!text.empty()) {
      size_t space = text.find(' ');
      std::string_view word = text.substr(0, space);
      // After the last word, text becomes empty and the loop ends.
      text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
      // Runs of blanks yield empty words, which are skipped: "close  zoom" sets both.
      if (word.empty()) continue;
      auto found = names.find(word);
      if (found == names.end()) throw Malformed{};
      // A repeated name sets the same bits again, so duplicates change nothing.
      bits |= found->second;
    }
    return bits;
  }

  WindowModel ReadWindow(const pugi::xml_node& node) {
    static const std::map<std::string_view, WindowAttributes> kAttributes = {
        {"close", kWindowCloseBoxAttribute},
        {"zoom", kWindowHorizontalZoomAttribute | kWindowVerticalZoomAttribute},
        {"collapse", kWindowCollapseBoxAttribute},
        {"resizable", kWindowResizableAttribute},
        {"toolbar", kWindowToolbarButtonAttribute},
        {"standard-handler", kWindowStandardHandlerAttribute},
    };
    // The window is counted before its controls, so a window with many controls can reach the
    // limit partway through them.
    Count();
    WindowModel window;
    window.name = Name(node);
    window.title = Text(node, "title");
    window.bounds = Bounds(node);
    window.attributes = Bits(node, "attributes", kAttributes);
    // Only control children are read; other elements inside a window are ignored.
    for (pugi::xml_node child : node.children("control")) {
      window.controls.push_back(ReadControl(child));
    }
    return window;
  }

  ControlModel ReadControl(const pugi::xml_node& node) {
    static const std::map<std::string_view, ControlKind> kKinds = {
        {"push", kControlKindPushButton},   {"checkbox", kControlKindCheckBox},
        {"radio", kControlKindRadioButton}, {"statictext", kControlKindStaticText},
        {"edittext", kControlKindEditText}, {"icon", kControlKindIcon},
        {"picture", kControlKindPicture},   {"popup", kControlKindPopupButton},
        {"groupbox", kControlKindGroupBox}, {"separator", kControlKindSeparator},
    };
    static const std::map<std::string_view, Style> kStyles = {
        {"bold", bold},     {"italic", italic},     {"underline", underline}, {"outline", outline},
        {"shadow", shadow}, {"condense", condense}, {"extend", extend},
    };
    Count();
    ControlModel control;
    // The kind attribute is required: a missing or unknown kind refuses the file.
    auto kind = kKinds.find(node.attribute("kind").value());
    if (kind == kKinds.end()) throw Malformed{};
    control.kind = kind->second;
    control.id.signature = Code(node, "signature");
    control.id.id = Number(node, "id", 0);
    control.bounds = Bounds(node);
    control.title = Text(node, "title");
    control.text = Text(node, "text");
    bool twoState = control.kind == kControlKindCheckBox || control.kind == kControlKindRadioButton;
    control.minimum = Number(node, "minimum", 0);
    // Check boxes and radio buttons default to the range 0..1, other kinds to 0..0.
    control.maximum = Number(node, "maximum", twoState ? 1 : 0);
    // The value defaults to minimum, which is why minimum is read first.
    control.value = Number(node, "value", control.minimum);
    // The range check runs only when maximum is at least minimum: minimum 0, maximum 1, value 2 is
    // refused, but minimum 5 with maximum 1 accepts any value.
    if (control.maximum >= control.minimum &&
        (control.value < control.minimum || control.value > control.maximum)) {
      throw Malformed{};
    }
    control.command = Code(node, "command");
    // A low bound of 0 refuses negative groups, so the cast leaves the value unchanged.
    control.group = static_cast<UInt32>(Number(node, "group", 0, 0));
    control.style = Bits(node, "style", kStyles);
    control.active = Flag(node, "active", true);
    control.enabled = Flag(node, "enabled", true);
    control.visible = Flag(node, "visible", true);
    control.iconCreator = Code(node, "icon-creator");
    control.iconType = Code(node, "icon-type");
    control.pictureID = static_cast<SInt16>(Number(node, "picture", 0, -32768, 32767));
    return control;
  }

  MenuBarModel ReadMenuBar(const pugi::xml_node& node) {
    Count();
    MenuBarModel bar;
    bar.name = Name(node);
    // Menus without an id are numbered on from the previous menu: no id, then id 200, then no id
    // gives 128, 200, 201.
    MenuID nextID = 128;
    for (pugi::xml_node child : node.children("menu")) {
      Count();
      MenuModel menu;
      menu.title = Text(child, "title");
      menu.id = static_cast<MenuID>(Number(child, "id", nextID, 1, 32767));
      // Stops at 32767 so the next fallback stays inside the accepted range 1..32767.
      nextID = static_cast<MenuID>(menu.id < 32767 ? menu.id + 1 : menu.id);
      // Top-level items are depth 1.
      menu.items = ReadItems(child, 1);
      bar.menus.push_back(std::move(menu));
    }
    return bar;
  }

  std::vector<MenuItemModel> ReadItems(const pugi::xml_node& node, int depth) {
    // Items may nest eight levels deep; a ninth level of submenus refuses the file.
    if (depth > kMaxMenuDepth) throw Malformed{};
    std::vector<MenuItemModel> items;
    for (pugi::xml_node child : node.children("item")) {
      Count();
      MenuItemModel item;
      item.separator = Flag(child, "separator", false);
      item.title = Text(child, "title");
      item.enabled = Flag(child, "enabled", true);
      item.command = Code(child, "command");
      std::u16string key = Text(child, "key");
      // The key is counted in UTF-16 units, so a character outside the BMP, which takes two units,
      // is refused along with any two-character key.
      if (key.size() > 1) throw Malformed{};
      item.key = key.empty() ? 0 : key[0];
      // Only an item's first menu child becomes its submenu; that menu's title is read but the
      // menu itself is not counted as an object, only its items are.
      if (pugi::xml_node submenu = child.child("menu")) {
        item.hasSubmenu = true;
        item.submenuTitle = Text(submenu, "title");
        item.submenu = ReadItems(submenu, depth + 1);
      }
      items.push_back(std::move(item));
    }
    return items;
  }

  size_t objects_ = 0;
};

}  // namespace

// *out is written only on success.
bool ParseFourCC(std::string_view text, OSType* out) {
  // Length is counted in code points after decoding, not in bytes, so a non-ASCII character counts
  // as one.
  auto decoded = DecodeUtf8(text);
  if (!decoded || decoded->size() != 4) return false;
  OSType code = 0;
  for (char32_t c : *decoded) {
    auto byte = MacRomanFromUnicode(c);
    if (!byte) return false;
    // The first character lands in the high byte: "OK  " puts 'O' in bits 24..31 and the two
    // blanks in the low two bytes.
    code = (code << 8) | *byte;
  }
  *out = code;
  return true;
}

std::optional<Interface> ReadInterface(std::span<const uint8_t> bytes) {
  // The size is checked before parsing, so an oversize buffer never reaches pugixml.
  if (bytes.size() > kMaxFileBytes) return std::nullopt;
  pugi::xml_document document;
  // No entity expansion beyond the predefined ones: pugixml never loads external entities.
  pugi::xml_parse_result parsed =
      document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8);
  // Malformed XML and a document without an interface root both yield nothing.
  if (!parsed) return std::nullopt;
  pugi::xml_node root = document.child("interface");
  if (!root) return std::nullopt;
  try {
    return Reader().Read(root);
  } catch (const Malformed&) {
    return std::nullopt;
  }
}

}  // namespace tb::nib
