// The script driver's window commands: read the windows from their views, act through the
// user's entry points, and write plain lines of what a user would see.
#include <charconv>
#include <cstdio>
#include <map>
#include <span>

#include <FourCharCodes.h>

#include "toolbox/core/text.h"
#include "toolbox/host/DriverInput.h"
#include "toolbox/host/HostStrings.h"
#include "toolbox/host/MenuView.h"
#include "toolbox/host/ScriptInput.h"
#include "toolbox/host/WindowInput.h"
#include "toolbox/host/WindowView.h"

namespace tb::drivers::script {
namespace {

using tb::windows::ControlView;
using tb::windows::ToolbarItemKind;
using tb::windows::ToolbarItemView;
using tb::windows::WindowView;

// Writes text as a quoted script word, passing '"' to EscapeForLine as the character to escape.
std::string Quote(std::string_view text) {
  return "\"" + EscapeForLine(text, '"') + "\"";
}

std::string Quote(std::u16string_view text) {
  return Quote(Utf8FromUtf16(text));
}

// True when all four bytes, high byte first, are at least 0x20 and not 0x7F. Bytes 0x80 and up
// count as printable because CodeText reads them as Mac Roman.
bool Printable(OSType code) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    unsigned char c = (code >> shift) & 0xFF;
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

std::string CodeText(OSType code) {
  return Utf8FromMacRoman(FourCCText(code));
}

// Printable codes print as four characters in single quotes; other codes print as decimal, so
// command 1 prints "1".
std::string CommandText(UInt32 command) {
  return Printable(command) ? "'" + CodeText(command) + "'" : std::to_string(command);
}

// "qVRL:506"; a signature that is not four printable characters as "0x0000ABCD:506".
std::string IDText(const ControlID& id) {
  if (Printable(id.signature)) return CodeText(id.signature) + ":" + std::to_string(id.id);
  char hex[16];
  // Eight hex digits after "0x" give the ten-character form that ParseID reads back.
  snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(id.signature));
  return std::string(hex) + ":" + std::to_string(id.id);
}

// The whole text must be a number in the given base, so "12a" and "" fail. A leading '-' is
// accepted because the value is signed.
bool ParseNumber(std::string_view text, SInt32* value, int base = 10) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value, base);
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

bool ParseID(std::string_view text, ControlID* id) {
  // Splits at the last colon, so a signature may itself contain ':'. The part after the colon must
  // be a decimal number.
  size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || !ParseNumber(text.substr(colon + 1), &id->id)) {
    return false;
  }
  std::string_view signature = text.substr(0, colon);
  // The hex form applies only to exactly "0x" plus eight characters, matching IDText. Any other
  // signature is read as four characters.
  if (signature.starts_with("0x") && signature.size() == 10) {
    UInt32 code = 0;
    auto [end, error] =
        std::from_chars(signature.data() + 2, signature.data() + signature.size(), code, 16);
    id->signature = code;
    return error == std::errc() && end == signature.data() + signature.size();
  }
  // Each of the four code points must map to one Mac Roman byte. The bytes are packed high byte
  // first, the reverse of CodeText.
  auto decoded = DecodeUtf8(signature);
  if (!decoded || decoded->size() != 4) return false;
  OSType code = 0;
  for (char32_t c : *decoded) {
    auto byte = MacRomanFromUnicode(c);
    if (!byte) return false;
    code = (code << 8) | *byte;
  }
  id->signature = code;
  return true;
}

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Words beyond the recorded quoted flags count as unquoted.
bool WasQuoted(const Command& command, size_t i) {
  return i < command.quoted.size() && command.quoted[i];
}

const char* KindName(ControlKind kind) {
  switch (kind) {
    case kControlKindPushButton:
      return "push";
    case kControlKindCheckBox:
      return "checkbox";
    case kControlKindRadioButton:
      return "radio";
    case kControlKindRadioGroup:
      return "radiogroup";
    case kControlKindStaticText:
      return "statictext";
    case kControlKindEditText:
      return "edittext";
    case kControlKindIcon:
      return "icon";
    case kControlKindPicture:
      return "picture";
    case kControlKindPopupButton:
      return "popup";
    case kControlKindGroupBox:
      return "groupbox";
    case kControlKindSeparator:
      return "separator";
    default:
      return "control";
  }
}

// What the control shows as its words: the text of a text control, else its title.
const std::u16string& Label(const ControlView& control) {
  bool text = control.kind == kControlKindStaticText || control.kind == kControlKindEditText;
  return text ? control.text : control.title;
}

// "qVRL:501 \"Show icons\"", or the ID alone for a control without words.
std::string ControlName(const ControlView& control) {
  const std::u16string& label = Label(control);
  return label.empty() ? IDText(control.id) : IDText(control.id) + " " + Quote(label);
}

std::string WindowName(const WindowView& window) {
  return "window " + Quote(window.title);
}

std::string Result(OSStatus status) {
  if (status == noErr) return "handled";
  // The window's handlers let the standard handling have it: that is no failure.
  if (status == eventNotHandledErr) return "passed on";
  return "failed (" + std::to_string(status) + ")";
}

std::string ItemKindText(ToolbarItemKind kind) {
  switch (kind) {
    case ToolbarItemKind::separator:
      return "separator";
    case ToolbarItemKind::space:
      return "space";
    case ToolbarItemKind::flexibleSpace:
      return "flexible space";
    case ToolbarItemKind::item:
      break;
  }
  return "item";
}

// Item numbers joined by spaces: {2, 3} gives "2 3".
std::string PathText(std::span<const MenuItemIndex> path) {
  std::string text;
  for (MenuItemIndex i : path) text += (text.empty() ? "" : " ") + std::to_string(i);
  return text;
}

// A window found by a script's word.
struct Found {
  size_t number = 0;  // 1-based, in the windows list
  WindowView view;
};

// Finds the window word `i` names; false with `error` set when none does.
bool FindWindow(const Command& command, size_t i, Found* found, std::string* error) {
  const std::string& word = command.words[i];
  std::vector<WindowRef> windows = tb::windows::WindowList();
  // A bare all-digit word picks a window by position. A quoted one such as "1" is matched against
  // titles, so a window titled 1 can still be named.
  bool byNumber = !WasQuoted(command, i) && AllDigits(word);
  for (size_t n = 0; n < windows.size(); ++n) {
    WindowView view;
    // Windows that cannot be described are skipped but still counted, so the numbers stay the same
    // as those the windows command prints.
    if (!tb::windows::DescribeWindow(windows[n], &view)) continue;
    // When titles repeat, the first match in list order wins.
    bool match = byNumber ? std::to_string(n + 1) == word : Utf8FromUtf16(view.title) == word;
    if (!match) continue;
    found->number = n + 1;
    found->view = std::move(view);
    return true;
  }
  *error = "no such window: " + (byNumber ? word : Quote(word));
  return false;
}

// Whether word `i` names a control by ID (and which).
bool ControlIDWord(const Command& command, size_t i, ControlID* id) {
  // A quoted word is always read as a title, even when it looks like an ID.
  return !WasQuoted(command, i) && ParseID(command.words[i], id);
}

// Runs one parsed command. The first word selects a member through Actions. That member checks the
// argument count, fills window_ and control_, acts through the toolbox entry points, runs one loop
// turn and writes one outcome line to out_. Every failure goes through Fail, which sets the
// caller's error string. A Runner holds references to the command and the error string, so both
// must outlive it.
class Runner {
 public:
  Runner(std::ostream& out, const Command& command, std::string* error)
      : out_(out), command_(command), words_(command.words), error_(*error) {}

  bool Run() {
    if (words_.empty()) return Fail("no command");
    auto action = Actions().find(words_[0]);
    if (action == Actions().end()) return Fail("unknown command " + Quote(words_[0]));
    // Calls the chosen member function pointer on this Runner.
    return (this->*action->second)();
  }

  static bool Known(const std::string& name) { return Actions().count(name) != 0; }

 private:
  using Action = bool (Runner::*)();
  static const std::map<std::string, Action>& Actions() {
    // Built on first use and shared by Run and Known, so Claims and Run agree on which names are
    // commands.
    static const std::map<std::string, Action> kActions = {
        {"windows", &Runner::Windows},
        {"show", &Runner::Show},
        {"click", &Runner::Click},
        {"type", &Runner::Type},
        {"key", &Runner::Key},
        {"toolbar", &Runner::Toolbar},
        {"toolbar-button", &Runner::ToolbarButton},
        {"popup", &Runner::Popup},
        {"close", &Runner::Close},
        {"hover", &Runner::Hover},
    };
    return kActions;
  }

  // Returns false so that a step can end with return Fail(...).
  bool Fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  // Counts the words after the command name. Popup passes SIZE_MAX as most, which leaves no upper
  // bound.
  bool Arity(size_t least, size_t most, const char* usage) {
    size_t n = words_.size() - 1;
    if (n >= least && n <= most) return true;
    return Fail(std::string("usage: ") + usage);
  }

  bool Window(size_t i) { return FindWindow(command_, i, &window_, &error_); }

  // A window a user can act on: hidden ones can't be reached.
  bool ShownWindow(size_t i) {
    if (!Window(i)) return false;
    if (window_.view.visible) return true;
    return Fail(WindowName(window_.view) + " is hidden");
  }

  // An unquoted word that parses as an ID must match a control's signature and number exactly. If
  // it matches none, this fails and does not retry the word as a title.
  bool Control(size_t i) {
    ControlID id{};
    if (ControlIDWord(command_, i, &id)) {
      for (const ControlView& control : window_.view.controls) {
        if (control.id.signature != id.signature || control.id.id != id.id) continue;
        control_ = control;
        return true;
      }
      return Fail("no control " + IDText(id) + " in " + WindowName(window_.view));
    }
    return ControlByTitle(words_[i]);
  }

  // By title; several controls of one title are told apart as "OK"#1, "OK"#2... in the
  // window's order.
  bool ControlByTitle(const std::string& word) {
    // The whole word is tried as a title first, so a control titled "A#2" is found as is. A
    // trailing #N is read as a position only when nothing has that title. For example, with three
    // controls titled "OK", "OK#2" gives nth 2 and "OK#4" fails and reports the count 3.
    std::vector<const ControlView*> titled = Titled(word);
    size_t nth = 1;
    std::string title = word;
    size_t hash = word.rfind('#');
    if (titled.empty() && hash != std::string::npos && AllDigits(word.substr(hash + 1))) {
      title = word.substr(0, hash);
      SInt32 number = 0;
      // A number that does not parse, such as one too large for SInt32, becomes 0, and the range
      // check below rejects it.
      if (!ParseNumber(word.substr(hash + 1), &number) || number < 1) number = 0;
      nth = static_cast<size_t>(number);
      titled = Titled(title);
      if (!titled.empty() && (nth < 1 || nth > titled.size())) {
        return Fail("no control " + Quote(title) + "#" + word.substr(hash + 1) + " in " +
                    WindowName(window_.view) + " (it has " + std::to_string(titled.size()) +
                    " titled " + Quote(title) + ")");
      }
    } else if (titled.size() > 1) {
      return Fail(std::to_string(titled.size()) + " controls are titled " + Quote(word) + " in " +
                  WindowName(window_.view) + ": say " + Quote(word) + "#1 to " + Quote(word) + "#" +
                  std::to_string(titled.size()));
    }
    // This also covers "X#2" when nothing is titled X, and the message then quotes the full word.
    if (titled.empty())
      return Fail("no control " + Quote(word) + " in " + WindowName(window_.view));
    // nth is 1 unless a #N position was given, so a unique title picks its only match.
    control_ = *titled[nth - 1];
    return true;
  }

  std::vector<const ControlView*> Titled(const std::string& title) const {
    std::vector<const ControlView*> found;
    for (const ControlView& control : window_.view.controls) {
      // The pointers point into window_.view.controls and stay valid only until window_ changes.
      if (Utf8FromUtf16(control.title) == title) found.push_back(&control);
    }
    return found;
  }

  // The middle of the control, where a user would put the pointer.
  Point Middle() const {
    const Rect& b = control_.bounds;
    // Point is built vertical first. For bounds top 10, left 20, bottom 30, right 120, this gives
    // v 20, h 70.
    return Point{static_cast<short>((b.top + b.bottom) / 2),
                 static_cast<short>((b.left + b.right) / 2)};
  }

  // Refuses a control a user could not use now.
  bool Usable() {
    // Checks hidden, then inactive, then disabled, so a control that is hidden and disabled is
    // reported as hidden.
    const char* state = !control_.visible   ? "hidden"
                        : !control_.active  ? "inactive"
                        : !control_.enabled ? "disabled"
                                            : nullptr;
    if (!state) return true;
    return Fail(ControlName(control_) + " is " + state + " in " + WindowName(window_.view));
  }

  // One turn of the loop, for what the handlers posted; then whether the window is still there.
  bool TurnAndSurvive() {
    // Runs one loop turn with a timeout of 0. If the window can no longer be described afterwards,
    // it counts as closed; otherwise after_ holds its new state.
    tb::events::RunLoopOnce(0);
    return tb::windows::DescribeWindow(window_.view.ref, &after_);
  }

  // The control as it is now (false when it went away).
  bool ControlNow(ControlView* out) {
    // Matches by control ref, because the control list comes from a fresh description.
    for (const ControlView& control : after_.controls) {
      if (control.ref == control_.ref) {
        *out = control;
        return true;
      }
    }
    return false;
  }

  bool Refused(OSStatus status) {
    return Fail("the toolbox refused: error " + std::to_string(status));
  }

  bool Windows() {
    if (!Arity(0, 0, "windows")) return false;
    std::vector<WindowRef> windows = tb::windows::WindowList();
    out_ << "windows:" << (windows.empty() ? " (none)" : "") << "\n";
    for (size_t n = 0; n < windows.size(); ++n) {
      WindowView view;
      // A window that cannot be described is skipped but keeps its number in the count.
      if (!tb::windows::DescribeWindow(windows[n], &view)) continue;
      out_ << "  " << n + 1 << " " << Quote(view.title) << " "
           << (view.visible ? "visible" : "hidden") << "\n";
    }
    return true;
  }

  bool Show() {
    // Show uses Window rather than ShownWindow, so hidden windows can be inspected too.
    if (!Arity(1, 1, "show W") || !Window(1)) return false;
    const WindowView& view = window_.view;
    out_ << "window " << window_.number << " " << Quote(view.title) << ": "
         << (view.visible ? "visible" : "hidden") << "\n";
    out_ << "controls:" << (view.controls.empty() ? " (none)" : "") << "\n";
    for (const ControlView& c : view.controls) {
      // Each control line looks like: qVRL:506 checkbox "Show icons": value 1, active, enabled,
      // visible.
      out_ << "  " << IDText(c.id) << " " << KindName(c.kind) << " " << Quote(Label(c))
           << ": value " << c.value << ", " << (c.active ? "active" : "inactive") << ", "
           << (c.enabled ? "enabled" : "disabled") << ", " << (c.visible ? "visible" : "hidden");
      if (c.focused) out_ << ", focus";
      if (c.group != 0) out_ << ", group " << c.group;
      if (c.icon) out_ << ", icon";
      if (!c.picture.empty()) out_ << ", picture";
      if (c.command != 0) out_ << ", command " << CommandText(c.command);
      out_ << "\n";
    }
    out_ << "toolbar: "
         << (!view.hasToolbar      ? "none"
             : view.toolbarVisible ? "shown"
                                   : "hidden")
         << "\n";
    for (size_t n = 0; n < view.toolbar.size(); ++n) {
      const ToolbarItemView& item = view.toolbar[n];
      out_ << "  " << n + 1 << " ";
      // Separators and spaces print only their kind. They still take a number, so positions match
      // what the toolbar command accepts.
      if (item.kind != ToolbarItemKind::item) {
        out_ << ItemKindText(item.kind) << "\n";
        continue;
      }
      out_ << Quote(item.label) << ": " << (item.icon ? "icon" : "no icon") << ", "
           << (item.command ? "command " + CommandText(item.command) : "no command");
      if (item.attributes & kHIToolbarItemDisabled) out_ << ", disabled";
      out_ << "\n";
    }
    return true;
  }

  bool Click() {
    if (!Arity(2, 2, "click W C") || !ShownWindow(1) || !Control(2) || !Usable()) return false;
    // The button goes down on the window first, as a real click's does.
    tb::windows::MouseDown(window_.view.ref, Middle());
    OSStatus status = tb::windows::ClickControl(control_.ref);
    // A control that carries a command is not refused on error; its command's result is reported
    // in the outcome instead.
    if (status != noErr && status != eventNotHandledErr && control_.command == 0) {
      return Refused(status);
    }
    bool alive = TurnAndSurvive();
    std::vector<std::string> parts;
    ControlView now;
    // The value is read again after the turn, so the output shows what the click changed. For
    // example: clicked qVRL:501 "Show icons": value 1.
    if (alive && ControlNow(&now)) parts.push_back("value " + std::to_string(now.value));
    if (control_.command != 0) {
      parts.push_back("command " + CommandText(control_.command) + " " + Result(status));
    }
    if (!alive) parts.push_back("window closed");
    Outcome("clicked " + ControlName(control_), parts);
    return true;
  }

  bool Type() {
    if (!Arity(3, 3, "type W C TEXT") || !ShownWindow(1) || !Control(2)) return false;
    // The kind is checked before Usable, so a hidden button is reported as not an edit field.
    if (control_.kind != kControlKindEditText) {
      return Fail(ControlName(control_) + " is not an edit field");
    }
    if (!Usable()) return false;
    auto text = Utf16FromUtf8(words_[3]);
    if (!text) return Fail("not UTF-8 text: " + Quote(words_[3]));
    // Unlike click, typing refuses any status other than noErr, including eventNotHandledErr.
    OSStatus status = tb::windows::TypeIntoControl(control_.ref, *text);
    if (status != noErr) return Refused(status);
    bool alive = TurnAndSurvive();
    ControlView now;
    std::vector<std::string> parts;
    // Shows the field's text as it is after the handlers ran.
    if (alive && ControlNow(&now)) parts.push_back(Quote(now.text));
    if (!alive) parts.push_back("window closed");
    Outcome("typed into " + IDText(control_.id), parts);
    return true;
  }

  bool Key() {
    if (!Arity(2, 2, "key W KEY") || !ShownWindow(1)) return false;
    UInt16 charCode = 0;
    UInt32 modifiers = 0;
    if (!ParseKey(words_[2], &charCode, &modifiers)) return Fail("unknown key " + Quote(words_[2]));
    // A key press is never refused: every status is reported through Result.
    OSStatus status = tb::windows::PressKey(window_.view.ref, charCode, modifiers);
    bool alive = TurnAndSurvive();
    std::vector<std::string> parts = {Result(status)};
    if (!alive) parts.push_back("window closed");
    Outcome("pressed " + KeyText(charCode, modifiers), parts);
    return true;
  }

  bool Toolbar() {
    if (!Arity(2, 2, "toolbar W ITEM") || !ShownWindow(1)) return false;
    const WindowView& view = window_.view;
    if (!view.hasToolbar) return Fail(WindowName(view) + " has no toolbar");
    if (!view.toolbarVisible) return Fail("the toolbar of " + WindowName(view) + " is hidden");
    const std::string& word = words_[2];
    // An index equal to the item count marks "not found yet".
    size_t index = view.toolbar.size();
    // Bare digits give a 1-based position that counts separators and spaces. Any other word is
    // matched against the labels of real items only.
    if (!WasQuoted(command_, 2) && AllDigits(word)) {
      SInt32 position = 0;
      if (!ParseNumber(word, &position) || position < 1 ||
          static_cast<size_t>(position) > view.toolbar.size()) {
        return Fail("no toolbar item " + word + " in " + WindowName(view) + " (it has " +
                    std::to_string(view.toolbar.size()) + ")");
      }
      index = static_cast<size_t>(position) - 1;
    } else {
      // The loop stops at the first label that matches, because index no longer equals the count.
      for (size_t n = 0; n < view.toolbar.size() && index == view.toolbar.size(); ++n) {
        const ToolbarItemView& item = view.toolbar[n];
        if (item.kind == ToolbarItemKind::item && Utf8FromUtf16(item.label) == word) index = n;
      }
      if (index == view.toolbar.size()) {
        return Fail("no toolbar item " + Quote(word) + " in " + WindowName(view));
      }
    }
    const ToolbarItemView& item = view.toolbar[index];
    std::string name = "toolbar item " + std::to_string(index + 1);
    // A position can land on a separator or a space, which cannot be clicked.
    if (item.kind != ToolbarItemKind::item) return Fail(name + " is a " + ItemKindText(item.kind));
    name += " " + Quote(item.label);
    if (item.attributes & kHIToolbarItemDisabled) return Fail(name + " is disabled");
    // The toolbox takes the 0-based index.
    OSStatus status = tb::windows::ClickToolbarItem(view.ref, index);
    if (status != noErr && status != eventNotHandledErr && item.command == 0) {
      return Refused(status);
    }
    bool alive = TurnAndSurvive();
    std::vector<std::string> parts = {item.command ? "command " + CommandText(item.command) + " " +
                                                         Result(status)
                                                   : "no command"};
    if (!alive) parts.push_back("window closed");
    Outcome("clicked " + name, parts);
    return true;
  }

  bool ToolbarButton() {
    if (!Arity(1, 1, "toolbar-button W") || !ShownWindow(1)) return false;
    // Only windows with the toolbar-button attribute have a toolbar button to click.
    if (!(window_.view.attributes & kWindowToolbarButtonAttribute)) {
      return Fail(WindowName(window_.view) + " has no toolbar button");
    }
    OSStatus status = tb::windows::ClickToolbarButton(window_.view.ref);
    if (status != noErr && status != eventNotHandledErr) return Refused(status);
    bool alive = TurnAndSurvive();
    std::vector<std::string> parts;
    if (alive) {
      // Reports the toolbar's state from after_, as it is once the click has been handled.
      parts.push_back(std::string("toolbar ") + (!after_.hasToolbar      ? "none"
                                                 : after_.toolbarVisible ? "shown"
                                                                         : "hidden"));
    } else {
      parts.push_back("window closed");
    }
    Outcome("clicked the toolbar button", parts);
    return true;
  }

  bool Popup() {
    if (!Arity(3, SIZE_MAX, "popup W C I [J...]") || !ShownWindow(1) || !Control(2)) {
      return false;
    }
    if (control_.kind != kControlKindPopupButton) {
      return Fail(ControlName(control_) + " is not a pop-up button");
    }
    if (!control_.menu) return Fail(ControlName(control_) + " has no menu");
    if (!Usable()) return false;
    std::vector<MenuItemIndex> path;
    // Every word after the control is a 1-based item number. The first number picks from the
    // pop-up's menu, and each later one picks from the submenu of the item before it.
    for (size_t i = 3; i < words_.size(); ++i) {
      MenuItemIndex index = 0;
      if (!ParseItemIndex(words_[i], &index))
        return Fail("not an item number: " + Quote(words_[i]));
      path.push_back(index);
    }
    // The menus stay readable after the choice, even when a handler closed the window.
    MenuRef root = control_.menu;
    // Retained before tracking and released only after Follow has read the menus.
    RetainMenu(root);
    MenuRef reached = nullptr;
    // Tracking chooses along the path. Follow then walks the same path through the retained menus
    // to name the chosen item and get its command.
    OSStatus status = tb::windows::TrackPopupMenu(control_.ref, path, true, &reached);
    std::string chosen;
    MenuCommand command = 0;
    bool followed = Follow(root, path, &chosen, &command);
    ReleaseMenu(root);
    // These statuses mean the path could not be chosen. If Follow still reached an item, the
    // toolbox's error is reported; otherwise Follow has already set error_ to the step at fault.
    if (status == menuItemNotFoundErr || status == errDataNotSupported || status == paramErr) {
      return followed ? Refused(status) : false;
    }
    error_.clear();  // the choice was made, whatever its handlers did to the menus since
    bool alive = TurnAndSurvive();
    std::vector<std::string> parts = {
        command ? "command " + CommandText(command) + " " + Result(status) : "no command"};
    ControlView now;
    if (alive && ControlNow(&now)) parts.push_back("value " + std::to_string(now.value));
    if (!alive) parts.push_back("window closed");
    // For example: chose 2 "Large": no command, value 2.
    Outcome("chose " + PathText(path) + (chosen.empty() ? "" : " " + chosen), parts);
    return true;
  }

  // Walks the path as tracking left the menus: the last item's text and command, or false
  // with the step that cannot be followed, as the menu commands name it.
  bool Follow(MenuRef menu, std::span<const MenuItemIndex> path, std::string* text,
              MenuCommand* command) {
    // For the path 2 1, step 0 checks item 2 of the pop-up's menu and moves into its submenu, and
    // step 1 returns item 1 of that submenu.
    for (size_t step = 0; step < path.size(); ++step) {
      std::string where = "item " + PathText(path.first(step + 1));
      const tb::menus::Menu* view = tb::menus::View(menu);
      if (!view) return Fail(where + ": the menu went away");
      // Path entries are at least 1, as ParseItemIndex requires, so after this check path[step] -
      // 1 is a valid index.
      if (path[step] > view->items.size()) {
        return Fail(where + ": no such item (the menu has " + std::to_string(view->items.size()) +
                    ")");
      }
      const tb::menus::Item& item = view->items[path[step] - 1];
      if (item.separator()) return Fail(where + " is a separator");
      std::string title = Quote(item.text);
      if (!item.enabled()) return Fail(where + " " + title + " is disabled");
      bool last = step + 1 == path.size();
      if (last) {
        // An item with a submenu can end the path only when it has the choosable-parent attribute.
        if (item.submenu && !(item.attributes & kMenuItemAttrSubmenuParentChoosable)) {
          return Fail(where + " " + title + " opens a submenu");
        }
        *text = title;
        *command = item.command;
        return true;
      }
      if (!item.submenu) return Fail(where + " " + title + " has no submenu");
      menu = item.submenu;
    }
    // Reached only for an empty path; Popup's argument count requires at least one item.
    return Fail("no item given");
  }

  bool Close() {
    // Close uses Window rather than ShownWindow, so a hidden window can be closed too.
    if (!Arity(1, 1, "close W") || !Window(1)) return false;
    if (!(window_.view.attributes & kWindowCloseBoxAttribute)) {
      return Fail(WindowName(window_.view) + " has no close box");
    }
    OSStatus status = tb::windows::ClickCloseBox(window_.view.ref);
    if (status != noErr && status != eventNotHandledErr) return Refused(status);
    bool alive = TurnAndSurvive();
    // A handler can keep the window open; that is reported, not treated as a failure.
    out_ << (alive ? WindowName(window_.view) + " stays open"
                   : "closed " + WindowName(window_.view))
         << "\n";
    return true;
  }

  // The pointer moved over a control, or to a point of the window: the shape it takes.
  bool Hover() {
    if (!Arity(2, 3, "hover W C | hover W X Y") || !ShownWindow(1)) return false;
    Point where{};
    std::string what;
    // Three arguments mean the pointer goes to the point X Y; two mean it goes to the middle of a
    // control.
    if (words_.size() == 4) {
      SInt32 x = 0, y = 0;
      if (!ParseNumber(words_[2], &x) || !ParseNumber(words_[3], &y)) {
        return Fail("not a point: " + words_[2] + " " + words_[3]);
      }
      where = Point{static_cast<short>(y), static_cast<short>(x)};
      what = words_[2] + "," + words_[3];
    } else {
      if (!Control(2)) return false;
      where = Middle();
      what = ControlName(control_);
    }
    OSStatus status = tb::windows::MouseMoved(window_.view.ref, where);
    if (status != noErr && status != eventNotHandledErr) return Refused(status);
    // Only two cursor shapes are told apart: the i-beam, and everything else reported as arrow.
    bool ibeam = tb::windows::CurrentThemeCursor() == kThemeIBeamCursor;
    Outcome("pointer over " + what, {ibeam ? "i-beam" : "arrow"});
    return true;
  }

  void Outcome(const std::string& what, const std::vector<std::string>& parts) {
    out_ << what;
    // The first part follows ": " and the rest follow ", ". With no parts, the line is just the
    // action.
    for (size_t i = 0; i < parts.size(); ++i) out_ << (i == 0 ? ": " : ", ") << parts[i];
    out_ << "\n";
  }

  std::ostream& out_;
  const Command& command_;
  const std::vector<std::string>& words_;
  std::string& error_;
  // Set by Window: the window the command names and its description.
  Found window_;
  // A copy of the control chosen by Control.
  ControlView control_;
  // The window as TurnAndSurvive described it after the action.
  WindowView after_;
};

}  // namespace

// A click is claimed only with exactly two arguments, when its control word is an ID or its window
// word names an existing window. Close is claimed with any number of arguments, so that Arity can
// report the usage. Other names are claimed when Actions has them.
bool WindowCommands::Claims(const Command& command) {
  if (command.words.empty()) return false;
  const std::string& name = command.words[0];
  if (name == "click") {
    if (command.words.size() != 3) return false;
    ControlID id{};
    Found found;
    std::string error;
    return ControlIDWord(command, 2, &id) || FindWindow(command, 1, &found, &error);
  }
  if (name == "close") return command.words.size() >= 2;
  return Runner::Known(name);
}

// The error is cleared first, so a leftover message is never reported for a command that succeeds.
bool WindowCommands::Run(const Command& command, std::string* error) {
  error->clear();
  return Runner(out_, command, error).Run();
}

// Runs a whole script. Each command is echoed after "> ", and each split error or failed command
// prints "error: line N: ...". Returns the number of failed lines, which is 0 when every line ran.
int RunWindowScript(std::istream& in, std::ostream& out) {
  Reader reader(in);
  WindowCommands windows(out);
  Command command;
  std::string error;
  int failed = 0;
  while (reader.Next(&command, &error)) {
    out << "> " << EscapeForLine(command.text) << "\n";
    if (error.empty() && windows.Run(command, &error)) continue;
    out << "error: line " << command.line << ": " << error << "\n";
    ++failed;
  }
  return failed;
}

}  // namespace tb::drivers::script
