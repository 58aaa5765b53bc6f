/*
 * Carries out a script of user actions, one command per call of WaitForInput: the reader yields a
 * command, it is echoed, and Run sends it to the menu bar, the window commands or the driver's own
 * quit and wait. A wait only sets waitUntil_, and until that time each call merely naps. Once the
 * reader runs dry the driver prints "end of script", quits the event loop and from then on only
 * naps. Errors are printed with the command's line number and never stop the script.
 */
#include "toolbox/drivers/app_script.h"

#include <time.h>

#include <algorithm>
#include <charconv>
#include <string>

#include <CarbonEventLoop.h>
#include "toolbox/host/DriverInput.h"
#include "toolbox/host/HostStrings.h"
#include "toolbox/host/WindowInput.h"
#include "toolbox/host/WindowView.h"

namespace tb::drivers {
namespace {

// Releases the title only when one was copied; the copy may leave it null.
std::string MenuTitle(MenuRef menu) {
  CFStringRef title = nullptr;
  CopyMenuTitleAsCFString(menu, &title);
  std::string text = tb::Utf8FromCFString(title);
  if (title) CFRelease(title);
  return text;
}

std::string ItemText(MenuRef menu, MenuItemIndex item) {
  CFStringRef text = nullptr;
  CopyMenuItemTextAsCFString(menu, item, &text);
  std::string utf8 = tb::Utf8FromCFString(text);
  if (text) CFRelease(text);
  return utf8;
}

bool IsSeparator(MenuRef menu, MenuItemIndex item) {
  MenuItemAttributes attributes = 0;
  GetMenuItemAttributes(menu, item, &attributes);
  return attributes & kMenuItemAttrSeparator;
}

std::string Quoted(const std::string& text) {
  return "\"" + EscapeForLine(text, '"') + "\"";
}

// An application has no commands of its own by these names, so every such line is the
// window commands', whatever its words.
bool IsWindowCommand(const std::string& name) {
  static const char* const kNames[] = {"windows", "show",           "click", "type", "key",
                                       "toolbar", "toolbar-button", "popup", "close"};
  for (const char* known : kNames) {
    if (name == known) return true;
  }
  return false;
}

}  // namespace

AppScriptDriver::AppScriptDriver(std::unique_ptr<std::istream> in, std::ostream& out)
    : in_(std::move(in)), reader_(*in_), out_(out) {}

// While waiting or ended, this sleeps instead of reading, capped at 50 ms; a negative maxSeconds
// puts no limit from the caller. For example, with waitUntil_ 2 s ahead and maxSeconds 1, the 1 s
// is clamped to a 0.05 s nap. After the end the nap is 10 ms.
void AppScriptDriver::WaitForInput(EventTimeout maxSeconds) {
  EventTime now = GetCurrentEventTime();
  if (ended_ || now < waitUntil_) {
    double left = ended_ ? 0.01 : waitUntil_ - now;
    double seconds = maxSeconds < 0 ? left : std::min<double>(maxSeconds, left);
    seconds = std::clamp(seconds, 0.0, 0.05);  // short naps keep Apple events served
    timespec pause{0, static_cast<long>(seconds * 1e9)};
    nanosleep(&pause, nullptr);
    return;
  }
  script::Command command;
  std::string error;
  // A line the reader could not parse still comes back with its text, so it is echoed before its
  // error is printed.
  if (!reader_.Next(&command, &error)) {
    ended_ = true;
    out_ << "end of script" << std::endl;
    QuitApplicationEventLoop();
    return;
  }
  out_ << "> " << EscapeForLine(command.text) << std::endl;
  if (!error.empty()) {
    Fail(command, error);
    return;
  }
  Run(command);
  out_.flush();
}

void AppScriptDriver::Fail(const script::Command& command, const std::string& message) {
  out_ << "error: line " << command.line << ": " << message << std::endl;
}

void AppScriptDriver::Run(const script::Command& command) {
  const auto& words = command.words;
  // Requires every command to have at least one word.
  const std::string& name = words[0];
  if (name == "quit" && words.size() == 1) {
    QuitApplicationEventLoop();
  } else if (name == "wait" && words.size() == 2) {
    double seconds = 0;
    // The whole word must be a non-negative number: "1.5" waits 1.5 s, while "1s" leaves end short
    // of the word's end and fails.
    auto [end, ec] = std::from_chars(words[1].data(), words[1].data() + words[1].size(), seconds);
    if (ec != std::errc() || end != words[1].data() + words[1].size() || seconds < 0) {
      return Fail(command, "a wait is a number of seconds");
    }
    waitUntil_ = GetCurrentEventTime() + seconds;
  } else if (name == "menus" && words.size() == 1) {
    for (MenuRef menu : tb::windows::MenuBarMenus()) {
      // Item 0's enabled state stands for the whole menu.
      out_ << "menu " << Quoted(MenuTitle(menu))
           << (IsMenuItemEnabled(menu, 0) ? "" : " (disabled)") << "\n";
      for (MenuItemIndex i = 1; i <= CountMenuItems(menu); ++i) {
        if (IsSeparator(menu, i)) {
          out_ << "  -\n";
          continue;
        }
        // A key of 0 means the item has no Command-key equivalent.
        CharParameter key = 0;
        GetItemCmd(menu, i, &key);
        out_ << "  " << Quoted(ItemText(menu, i));
        if (key) out_ << " cmd+" << static_cast<char>(key);
        out_ << (IsMenuItemEnabled(menu, i) ? "" : " (disabled)") << "\n";
      }
    }
  } else if (name == "menu" && words.size() == 3) {
    // Only the first menu with a matching title is searched; an item missing from it fails without
    // trying later menus of the same title.
    for (MenuRef menu : tb::windows::MenuBarMenus()) {
      if (MenuTitle(menu) != words[1]) continue;
      for (MenuItemIndex i = 1; i <= CountMenuItems(menu); ++i) {
        if (IsSeparator(menu, i) || ItemText(menu, i) != words[2]) continue;
        // Only a disabled item is an error; every other result of the choice returns quietly.
        if (tb::menus::ChooseFromMenuBar(menu, i, GetCurrentKeyModifiers()) ==
            tb::menus::MenuBarChoice::disabled) {
          return Fail(command, Quoted(words[2]) + " is disabled");
        }
        return;
      }
      return Fail(command, "no item " + Quoted(words[2]) + " in menu " + Quoted(words[1]));
    }
    Fail(command, "no menu " + Quoted(words[1]));
  } else if (name == "key" && words.size() == 2) {
    UInt32 modifiers = 0;
    // The '+' must be followed by exactly one character, the key, and the prefix before it must
    // parse and include Command. For "cmd+C" the '+' sits at 3 and 3 + 2 equals the length 5.
    size_t plus = words[1].rfind('+');
    if (plus == std::string::npos || plus + 2 != words[1].size() ||
        !script::ParseModifiers(words[1].substr(0, plus), &modifiers) || !(modifiers & cmdKey)) {
      return Fail(command, "a key equivalent is cmd+C");
    }
    // A disabled item's key does nothing, as with a person at the keyboard.
    auto key = static_cast<unsigned char>(words[1].back());
    // Only a key no item has is an error.
    if (tb::menus::PressMenuBarKey(key, modifiers) == tb::menus::MenuBarChoice::notFound) {
      Fail(command, "no menu item has " + EscapeForLine(words[1]));
    }
  } else if (IsWindowCommand(name)) {
    std::string error;
    // A fresh WindowCommands writing to out_ carries out each such line.
    if (!script::WindowCommands(out_).Run(command, &error)) Fail(command, error);
  } else {
    Fail(command, "unknown command " + Quoted(name));
  }
}

}  // namespace tb::drivers
