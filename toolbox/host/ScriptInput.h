// The script driver's input, for the programs that run a script of user actions: one command
// per line, words separated by blanks, and modifier keys by name.
//
// A word may be quoted with double quotes to hold blanks; inside quotes a backslash takes the
// next character as it is. A line whose first word starts with '#' is a comment; blank lines
// are skipped. Modifier keys are "none", or names joined with '+' from "cmd", "shift", "caps",
// "option", "control". A key is "[MODIFIERS+]KEY", KEY one of "return", "enter", "escape",
// "tab", "backspace", "space" or a single character: "cmd+w", "shift+tab", "return", "x", "+".
#pragma once

#include <MacTypes.h>
#include <ScreenDriver.h>

#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tb::drivers::script {

struct Command {
  int line = 0;                    // 1-based line number in the script
  std::string text;                // the line as written, without its end of line
  std::vector<std::string> words;  // words[0] is the command's name
  std::vector<bool> quoted;        // quoted[i]: words[i] was written (at least partly) in quotes
};

// Splits one line into words; false (with `error` set) for an unterminated quote. `quoted`
// (may be null) receives which words had quotes, so that "2" can name a title and 2 a number.
bool SplitWords(std::string_view line, std::vector<std::string>* words, std::string* error,
                std::vector<bool>* quoted = nullptr);

class Reader {
 public:
  explicit Reader(std::istream& in) : in_(in) {}
  // The next command. False at the end of the input. A line that cannot be split still comes
  // back, with no words and `error` set, so the caller can report it and go on.
  bool Next(Command* command, std::string* error);

 private:
  std::istream& in_;
  int line_ = 0;
};

// "1", "12": an item index of a menu (1 to 65535); false for anything else.
bool ParseItemIndex(std::string_view word, UInt16* index);

// False for an unknown name or an empty part.
bool ParseModifiers(std::string_view text, UInt32* modifiers);
// The names of the keys in `modifiers`, in the order above, or "none".
std::string ModifiersText(UInt32 modifiers);

// A key with its modifiers ("cmd+w", "return"); false for an unknown key or modifier.
bool ParseKey(std::string_view text, UInt16* charCode, UInt32* modifiers);
// The key as ParseKey reads it: "cmd+w", "return", "shift+tab".
std::string KeyText(UInt16 charCode, UInt32 modifiers);

// The script driver: the menu it is told of is the one the script's lines point at and choose
// from. Nothing arrives while the loop waits (the script is read between turns), so its wait
// is a short sleep that leaves the loop free to serve Apple events.
class Driver : public ScreenDriver {
 public:
  const char* Name() const override { return "script"; }
  void MenuOpened(MenuRef menu) override { menu_ = menu; }
  void MenuClosed(MenuRef menu) override {
    if (menu_ == menu) menu_ = nullptr;
  }
  void WaitForInput(EventTimeout maxSeconds) override;
  MenuRef openMenu() const { return menu_; }

 private:
  MenuRef menu_ = nullptr;
};

// The window commands of a script, run against the toolbox's windows (WindowView.h) and fed
// back as a user's clicks and keys (WindowInput.h). W names a window by its number in the
// `windows` list (front first) or, quoted, by its title; C names a control as SIG:ID
// ("qVRL:506") or, quoted, by its title.
//
//   windows                 the open windows, front to back
//   show W                  the window, each control (ID, kind, text, value, states, command)
//                           and its toolbar (shown or hidden, each item's label, icon, command)
//   click W C               clicks the control
//   type W C TEXT           replaces an edit field's text, key by key through its key filter
//   key W KEY               presses the key ("return", "cmd+w") in the window
//   toolbar W ITEM          clicks a toolbar item by label ("Info") or position (1-based)
//   toolbar-button W        clicks the title bar's toolbar button
//   popup W C I [J...]      points along the pop-up button's menu (submenus fill as the
//                           pointer passes) and chooses the last item
//   close W                 clicks the close box
//
// After an action the event loop runs one turn, then one line tells what came of it. Nothing
// is kept between lines: every command reads the windows afresh. The README's script-mode
// section shows the lines each command prints.
class WindowCommands {
 public:
  explicit WindowCommands(std::ostream& out) : out_(out) {}

  // Whether the line is a window command. A host with commands of its own of the same name
  // takes "click" only with a window and a control (the window open, or the control written
  // as SIG:ID) and "close" only with a window.
  static bool Claims(const Command& command);
  // Runs one window command, writing its output; false with `error` set when it failed (the
  // message names the missing window or control; the caller adds the line).
  bool Run(const Command& command, std::string* error);

 private:
  std::ostream& out_;
};

// Plays a script of window commands: each line echoed as "> LINE", a failure written as
// "error: line N: MESSAGE". Returns the number of failed lines.
int RunWindowScript(std::istream& in, std::ostream& out);

}  // namespace tb::drivers::script
