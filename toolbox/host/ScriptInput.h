// The script driver's input, for the programs that run a script of user actions: one command
// per line, words separated by blanks, and modifier keys by name.
//
// A word may be quoted with double quotes to hold blanks; inside quotes a backslash takes the
// next character as it is. A line whose first word starts with '#' is a comment; blank lines
// are skipped. Modifier keys are "none", or names joined with '+' from "cmd", "shift", "caps",
// "option", "control".
#pragma once

#include <MacTypes.h>
#include <ScreenDriver.h>

#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace tb::drivers::script {

struct Command {
  int line = 0;                    // 1-based line number in the script
  std::string text;                // the line as written, without its end of line
  std::vector<std::string> words;  // words[0] is the command's name
};

// Splits one line into words; false (with `error` set) for an unterminated quote.
bool SplitWords(std::string_view line, std::vector<std::string>* words, std::string* error);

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

}  // namespace tb::drivers::script
