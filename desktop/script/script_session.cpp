/*
 * Runs script commands line by line against a contextual-menu session: RunScript installs the
 * script screen driver for the whole run, echoes each line and hands it to a Session. The Session
 * passes window commands to the driver and sends the rest through a name table to handlers.
 * Handlers report problems by setting a pending failure that Run returns; the menu lives in a
 * MenuTracking that click opens and point, choose, close and print then work on, and keys sets the
 * modifiers later clicks and choices carry.
 */
#include "desktop/script/script_session.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <CFString.h>
#include <CarbonEventLoop.h>
#include <DriverInput.h>
#include <FourCharCodes.h>
#include <HostItems.h>
#include <HostStrings.h>
#include <MacErrors.h>
#include <ScriptInput.h>
#include "desktop/cmm/describe_menu.h"
#include "desktop/cmm/menu_tracking.h"
#include "desktop/finder_service/finder.h"
#include "desktop/script/item_paths.h"

namespace desktop::script {
namespace {

namespace driver = tb::drivers::script;
using Words = std::vector<std::string>;

// Turns of the event loop after a choice: events a process sends itself arrive on the next
// turn; the rest leave room for a request that leads to another.
constexpr int kTurnsAfterChoice = 5;

// A failed command: its message, printed by the caller.
struct Failure {
  std::string message;
};

// Wraps text in double quotes, passing the quote character to EscapeForLine so the result stays on
// one output line.
std::string Quoted(const std::string& raw) {
  return "\"" + tb::EscapeForLine(raw, '"') + "\"";
}

// text stays null if the copy fails, and is released only when it was set.
std::string Quoted(MenuRef menu, MenuItemIndex item) {
  CFStringRef text = nullptr;
  CopyMenuItemTextAsCFString(menu, item, &text);
  std::string raw = tb::Utf8FromCFString(text);
  if (text) CFRelease(text);
  return Quoted(raw);
}

// Joins item numbers with spaces: {2, 5} gives "2 5".
std::string PathText(std::span<const MenuItemIndex> path) {
  std::string text;
  for (MenuItemIndex i : path) text += (text.empty() ? "" : " ") + std::to_string(i);
  return text;
}

class Session {
 public:
  Session(std::ostream& out, cmm::ContextualMenuHost& host)
      : out_(out), tracking_(host), windows_(out) {}

  // Runs one command; a failure comes back for the caller to report. The window commands are
  // the driver's: the lines they claim go to it.
  std::optional<Failure> Run(const driver::Command& line) {
    // Window commands are checked first, so a line the driver claims, such as click with a window
    // and a control, never reaches the menu handlers below.
    if (driver::WindowCommands::Claims(line)) {
      std::string error;
      if (windows_.Run(line, &error)) return std::nullopt;
      return Failure{error};
    }
    const Words& words = line.words;
    // Built once on first use; every handler takes the whole word list, the command word included.
    static const std::map<std::string, void (Session::*)(const Words&)> kCommands = {
        {"keys", &Session::Keys},       {"click", &Session::Click}, {"point", &Session::Point},
        {"choose", &Session::Choose},   {"close", &Session::Close}, {"print", &Session::Print},
        {"journal", &Session::Journal}, {"ls", &Session::List},
    };
    auto command = kCommands.find(words.front());
    if (command == kCommands.end()) return Failure{"unknown command " + Quoted(words.front())};
    // The previous command's failure is cleared, so what Run returns is only what this handler set
    // through Fail.
    failure_.reset();
    (this->*command->second)(words);
    return failure_;
  }

 private:
  // Records the failure for Run to return; the handler still has to return by itself, and a later
  // call replaces an earlier one.
  void Fail(std::string message) { failure_ = Failure{std::move(message)}; }

  // Counts arguments without the command word: "click a b" gives n = 2, within 1 to SIZE_MAX.
  bool Arity(const Words& words, size_t least, size_t most, const char* usage) {
    size_t n = words.size() - 1;
    if (n >= least && n <= most) return true;
    Fail(std::string("usage: ") + usage);
    return false;
  }

  void Keys(const Words& words) {
    if (!Arity(words, 1, 1, "keys none|cmd|shift|caps|option|control[+...]")) return;
    UInt32 modifiers = 0;
    if (!driver::ParseModifiers(words[1], &modifiers))
      return Fail("unknown keys " + Quoted(words[1]));
    // The parsed keys are kept for later clicks and choices and also set as the current key
    // modifiers of the event system.
    modifiers_ = modifiers;
    tb::events::SetCurrentKeyModifiers(modifiers_);
    out_ << "keys: " << driver::ModifiersText(modifiers_) << "\n";
  }

  // Every path must name an existing item; the first that does not fails the command before Open,
  // leaving any open menu as it was.
  void Click(const Words& words) {
    if (!Arity(words, 1, SIZE_MAX, "click PATH [PATH...]")) return;
    std::vector<FSSpec> items;
    for (size_t i = 1; i < words.size(); ++i) {
      FSSpec spec;
      if (!SpecForPath(words[i], &spec))
        return Fail("no such item: " + tb::EscapeForLine(words[i]));
      items.push_back(spec);
    }
    tracking_.Open(items, modifiers_);
    PrintMenu();
  }

  // Appends the numbers in order; on a bad one the path keeps those parsed before it and the
  // caller gives up.
  bool ReadPath(const Words& words, const char* usage, std::vector<MenuItemIndex>* path) {
    if (!Arity(words, 1, SIZE_MAX, usage)) return false;
    for (size_t i = 1; i < words.size(); ++i) {
      MenuItemIndex index = 0;
      if (!driver::ParseItemIndex(words[i], &index)) {
        Fail("not an item number: " + Quoted(words[i]));
        return false;
      }
      path->push_back(index);
    }
    return true;
  }

  // Reports a path that could not be followed; false when there was nothing to report.
  bool PathFailed(const cmm::PathResult& result, std::span<const MenuItemIndex> path) {
    using cmm::PathError;
    if (result.error == PathError::none) return false;
    MenuRef menu = result.menu;
    MenuItemIndex item = result.item;
    // result.step is the 0-based step where following stopped, so the message quotes the path up
    // to it: path 2 5 stopping at the second step gives "item 2 5".
    std::string where = path.empty() ? "" : "item " + PathText(path.first(result.step + 1));
    switch (result.error) {
      case PathError::none:
        break;
      case PathError::noMenu:
        Fail("no menu is open");
        break;
      case PathError::emptyPath:
        Fail("no item given");
        break;
      case PathError::outOfRange:
        // The count is of result.menu, the menu the failing step looked in.
        Fail(where + ": no such item (the menu has " + std::to_string(CountMenuItems(menu)) + ")");
        break;
      case PathError::disabled:
        Fail(where + " " + Quoted(menu, item) + " is disabled");
        break;
      case PathError::noSubmenu:
        Fail(where + " " + Quoted(menu, item) + " has no submenu");
        break;
      case PathError::hasSubmenu:
        Fail(where + " " + Quoted(menu, item) + " opens a submenu");
        break;
    }
    return true;
  }

  void Point(const Words& words) {
    std::vector<MenuItemIndex> path;
    if (!ReadPath(words, "point I [J...]", &path)) return;
    cmm::PathResult result = tracking_.Point(path);
    if (PathFailed(result, path)) return;
    // result.menu and result.item are the last item reached; a null submenu means that item opens
    // none, which is printed, not a failure.
    std::string title = Quoted(result.menu, result.item);
    if (!result.submenu) {
      out_ << "no submenu: " << title << "\n";
      return;
    }
    out_ << "submenu of " << title << ":\n";
    std::string text = cmm::DescribeMenuNumbered(result.submenu, 1);
    out_ << (text.empty() ? "  (empty)\n" : text);
  }

  void Choose(const Words& words) {
    std::vector<MenuItemIndex> path;
    if (!ReadPath(words, "choose I [J...]", &path)) return;
    // The journal holds everything carried out so far, so its length before the choice marks where
    // this choice's entries begin.
    size_t journalBefore = finder::Journal().size();
    cmm::ChoiceResult choice = tracking_.Choose(path, modifiers_);
    // A path that cannot be followed is reported and returns before the event loop turns.
    if (PathFailed(choice.path, path)) return;
    out_ << "chose " << Quoted(choice.itemText);
    if (choice.command != 0) out_ << "  [" << CommandText(choice.command) << "]";
    out_ << ": " << Outcome(choice) << "\n";

    // The Finder is this process: its Apple events wait for the loop's next turns.
    for (int turn = 0; turn < kTurnsAfterChoice; ++turn) tb::events::RunLoopOnce(0);
    // Entries past the saved length are what the Finder did for this choice, printed in order;
    // none prints "finder: nothing".
    auto journal = finder::Journal();
    if (journal.size() <= journalBefore) out_ << "finder: nothing\n";
    for (size_t i = journalBefore; i < journal.size(); ++i)
      out_ << "finder: " << journal[i] << "\n";
  }

  // A plug-in's item reports HandleSelection's status; otherwise command 0 means the item had
  // none, and any other reports whether the command was handled.
  static std::string Outcome(const cmm::ChoiceResult& choice) {
    if (choice.handedToPlugin) {
      return "handed to the plug-in (HandleSelection " +
             std::string(choice.selectionResult == noErr ? "done" : "failed") + ")";
    }
    if (choice.command == 0) return "no command";
    return choice.commandResult == noErr ? "handled" : "not handled";
  }

  // Shows a command as its four characters in quotes only when it is above 0xFFFF and every
  // character is printable ASCII; otherwise as a decimal number, so command 1 prints as 1.
  static std::string CommandText(MenuCommand command) {
    std::string code = tb::FourCCText(command);
    bool printable = command > 0xFFFF;
    for (char c : code) printable = printable && c >= 0x20 && c < 0x7F;
    return printable ? "'" + code + "'" : std::to_string(command);
  }

  void Close(const Words& words) {
    if (!Arity(words, 0, 0, "close")) return;
    // tracking_.menu() is null when no menu is open, which close and print both treat as a
    // failure.
    if (!tracking_.menu()) return Fail("no menu is open");
    tracking_.Close();
    out_ << "closed\n";
  }

  void Print(const Words& words) {
    if (!Arity(words, 0, 0, "print")) return;
    if (!tracking_.menu()) return Fail("no menu is open");
    PrintMenu();
  }

  // Lists the open menu with item numbers, as click and print show it; a menu with no items prints
  // "menu: (empty)" on one line.
  void PrintMenu() {
    std::string text = cmm::DescribeMenuNumbered(tracking_.menu(), 1);
    out_ << "menu:" << (text.empty() ? " (empty)\n" : "\n" + text);
  }

  void Journal(const Words& words) {
    if (!Arity(words, 0, 0, "journal")) return;
    auto lines = finder::Journal();
    out_ << "journal:" << (lines.empty() ? " (empty)" : "") << "\n";
    for (const auto& line : lines) out_ << "  " << line << "\n";
  }

  // Lists a folder's entries sorted by name, folders marked with a trailing slash, skipping
  // sidecar files.
  void List(const Words& words) {
    if (!Arity(words, 1, 1, "ls PATH")) return;
    std::error_code error;
    std::vector<std::string> names;
    // With an error code the iterator is the end iterator on failure, so the loop runs zero times
    // and the error is reported after it.
    for (const auto& entry : std::filesystem::directory_iterator(words[1], error)) {
      std::string name = entry.path().filename().string();
      if (tb::files::IsSidecarFile(entry.path().string())) continue;  // part of its item
      std::error_code typeError;
      // When the type cannot be read, is_directory gives false and the name is listed without a
      // slash.
      names.push_back(entry.is_directory(typeError) ? name + "/" : name);
    }
    std::string folder = tb::EscapeForLine(words[1]);
    if (error) return Fail("cannot list " + folder + ": " + error.message());
    std::sort(names.begin(), names.end());
    out_ << folder << ":" << (names.empty() ? " (empty)" : "") << "\n";
    for (const auto& name : names) out_ << "  " << tb::EscapeForLine(name) << "\n";
  }

  std::ostream& out_;
  cmm::MenuTracking tracking_;
  driver::WindowCommands windows_;
  // Modifiers from the last keys command, none at first; every menu open and choice is given them.
  UInt32 modifiers_ = 0;
  std::optional<Failure> failure_;
};

}  // namespace

int RunScript(std::istream& in, std::ostream& out, cmm::ContextualMenuHost& host,
              const Options& options) {
  // The driver outlives the session, whose menu closes as it ends.
  driver::Driver screen;
  // Installs the driver for the whole run and clears it on every return, the strict early one too;
  // declared before the session, it outlives it, so the session's menu closes while the driver is
  // still installed.
  struct Installed {
    explicit Installed(tb::drivers::ScreenDriver* d) { tb::drivers::SetScreenDriver(d); }
    ~Installed() { tb::drivers::SetScreenDriver(nullptr); }
  } installed(&screen);
  Session session(out, host);
  driver::Reader reader(in);
  driver::Command command;
  std::string error;
  // A line Next cannot parse comes back with error set and is echoed and reported like a failed
  // command; the loop ends when Next returns false.
  while (reader.Next(&command, &error)) {
    out << "> " << tb::EscapeForLine(command.text) << "\n";
    std::optional<Failure> failure;
    if (!error.empty()) {
      failure = Failure{error};
    } else {
      failure = session.Run(command);
    }
    // Flushes after each command so its output is written before the next command runs.
    out.flush();
    if (!failure) continue;
    out << "error: line " << command.line << ": " << failure->message << "\n";
    out.flush();
    // Under strict the first failure returns 1 at once; otherwise the script goes on and still
    // returns 0.
    if (options.strict) return 1;
  }
  return 0;
}

}  // namespace desktop::script
