// The desktop's script mode end to end: the built vantorel-desktop runs as a subprocess on a
// temporary system disk with the built plug-in installed, plays a script and prints what a user
// would see.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include <Files.h>
#include <HostStrings.h>
#include <MacMemory.h>
#include <PascalStrings.h>
#include <Resources.h>
#include "tests/support/plugin_fixture.h"
#include "tests/support/temp_system_disk.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The combined standard output and standard error of one run, in the order written. The status is
// -1 when the process did not exit normally or could not be started; PlayWithPause uses -2 when
// the second half of its script could not be written.
struct Played {
  std::string output;
  int status = -1;  // the exit status
};

class ScriptMode : public tb::test::TempSystemDisk {
 protected:
  void SetUp() override {
    TempSystemDisk::SetUp();
    // Variables set here, or later in a test body before a Play, reach the desktop because popen's
    // shell inherits this process's environment.
    setenv("XDG_DATA_HOME", (root() / "data").c_str(), 1);  // a private Trash
    setenv("VANTOREL_LAUNCHER", "journal", 1);              // documents open with nothing real
    work_ = disk() / "Users" / "Shared" / "Work";
    std::filesystem::create_directories(work_ / "Notes");
    tb::test::WriteText(work_ / "report.txt", "figures");
    tb::test::WriteText(work_ / "Notes" / "todo.txt", "milk");
  }

  // Runs the script from a file, or (`fromInput`) from standard input.
  Played Play(const std::string& script, const std::string& flags = "", bool fromInput = false) {
    // The script file sits at one fixed path that every Play call overwrites, so calls within a
    // test must run one after another.
    std::filesystem::path file = root() / "script.txt";
    tb::test::WriteText(file, script);
    // With fromInput the script argument is "-" and the shell redirects standard input from the
    // file. Otherwise the quoted file path is passed.
    std::string source = fromInput ? "- <'" + file.string() + "'" : "'" + file.string() + "'";
    // The extra flags go before --script so that its source is the last argument. The 2>&1 merges
    // errors into the piped output, so error lines sit next to the command lines that caused them.
    std::string command =
        std::string("'") + VANTOREL_BINARY_DIR + "/desktop/vantorel-desktop' --install-plugin '" +
        tb::test::BuiltBundle().string() + "' " + flags + " --script " + source + " 2>&1";
    Played run;
    // The whole output is read until end of file before pclose. Waiting first could leave the
    // child blocked on a full pipe.
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }

  // Plays `first`, waits until the output holds `marker`, runs `between` (the world changing
  // while the desktop waits for its next line), then plays `second`.
  Played PlayWithPause(const std::string& first, const std::string& marker,
                       const std::function<void()>& between, const std::string& second) {
    // The script is a FIFO rather than a file. The desktop reads whatever lines have been written
    // and then waits for more, which lets the test change the disk between the two halves.
    std::filesystem::path fifo = root() / "script.fifo", out = root() / "played.txt";
    Played run;
    // mkfifo fails if the path already exists. In that case the empty output and status -1 come
    // back.
    if (mkfifo(fifo.c_str(), 0600) != 0) return run;
    // Output goes to a file instead of the pipe, so the test can poll it while the process runs.
    // Nothing is ever read from popen's pipe.
    std::string command = std::string("'") + VANTOREL_BINARY_DIR +
                          "/desktop/vantorel-desktop' --install-plugin '" +
                          tb::test::BuiltBundle().string() + "' --script '" + fifo.string() +
                          "' >'" + out.string() + "' 2>&1";
    FILE* process = popen(command.c_str(), "r");
    if (!process) return run;
    // Opening a FIFO write-only blocks until the desktop opens it for reading. This makes the open
    // a rendezvous with the started process.
    int fd = open(fifo.c_str(), O_WRONLY);
    // Each call rereads the whole output file from the start.
    auto output = [&] {
      std::ifstream in(out);
      std::stringstream text;
      text << in.rdbuf();
      return text.str();
    };
    // A short write of the first half counts as failure. The test then skips the wait and the
    // second half but still closes the FIFO and reaps the process.
    if (fd >= 0 && write(fd, first.data(), first.size()) == ssize_t(first.size())) {
      // If the marker never shows, the loop gives up after 60 seconds. between and the second half
      // still run, and the test's expectations then fail on the output.
      auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (output().find(marker) == std::string::npos && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      between();
      if (write(fd, second.data(), second.size()) != ssize_t(second.size())) run.status = -2;
    }
    // Closing the writing end gives the desktop end of input. Until then the script is unfinished,
    // so pclose would wait on a process still reading.
    if (fd >= 0) close(fd);
    int status = pclose(process);
    // Keeps the -2 from a failed second write instead of overwriting it with the exit status.
    if (run.status != -2) run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The file is read after pclose, so it holds everything the process printed.
    run.output = output();
    return run;
  }

  // The number printed before the item with this text (quoted as printed) at this depth of
  // indentation; 0 when the output has no such line.
  static int IndexOf(const std::string& output, const std::string& quotedText, int depth) {
    // ECMAScript's ^ matches only at the start of the string, hence the (^|\n) alternative. With
    // depth 1 the pattern needs exactly two spaces and then a digit. So "\n  3 \"Notes\"" yields
    // 3, while a depth-2 line "    1 ..." fails, because a space follows the first two.
    std::regex line("(^|\n)" + std::string(static_cast<size_t>(depth) * 2, ' ') + "([0-9]+) +" +
                    std::regex_replace(quotedText, std::regex(R"([\\.^$|()\[\]{}*+?])"), R"(\$&)"));
    std::smatch match;
    // Only the first matching line counts. Group 2 is the number.
    return std::regex_search(output, match, line) ? std::stoi(match[2]) : 0;
  }

  void WritePrefs(const std::vector<UInt8>& bytes) { tb::test::WritePrefsFile(bytes); }

  // Quotes the path so a folder path with spaces stays one argument of the script's click. Some
  // tests pass the path unquoted instead.
  std::string Click() const { return "click \"" + work_.string() + "\"\n"; }

  std::filesystem::path work_;
};

// The plug-in's item text exactly as the desktop prints it, with the backslash and zero as two
// printed characters and in quotes. Both HasSubstr and IndexOf therefore compare against this
// printed form.
const std::string kPluginItem = R"("Vantorel\0")";

TEST_F(ScriptMode, ClickShowsThePluginItemWithItsPlaceholder) {
  Played run = Play("# a click on a folder\nclick " + work_.string() + "\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.output, HasSubstr("plug-in com.quobrin.vantorel\n"));
  // Before anything is pointed at, the submenu holds a single placeholder item at depth 2.
  EXPECT_THAT(run.output, HasSubstr("> click " + work_.string() + "\nmenu:\n  1 " + kPluginItem +
                                    "  >\n    1 \" \"  [1]\n"));
  EXPECT_THAT(run.output, Not(HasSubstr("error")));
}

TEST_F(ScriptMode, ReadsTheScriptFromStandardInput) {
  // --strict makes any error line end the run with status 1, so status 0 also shows the script ran
  // without errors.
  Played run = Play(Click() + "close\n", "--strict", true);
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.output, HasSubstr("menu:\n  1 " + kPluginItem + "  >\n"));
  EXPECT_THAT(run.output, HasSubstr("> close\nclosed\n"));
}

TEST_F(ScriptMode, PointingFillsTheRootSubmenuThenAFolderListing) {
  Played top = Play("click " + work_.string() + "\npoint 1\n");
  EXPECT_THAT(top.output, HasSubstr("submenu of " + kPluginItem + ":\n"));
  int notes = IndexOf(top.output, "\"Notes\"", 1);
  int report = IndexOf(top.output, "\"report.txt\"", 1);
  ASSERT_GT(notes, 0) << top.output;
  ASSERT_GT(report, 0) << top.output;

  // "point 1 N" follows a path of item numbers: the plug-in's item, then the Nth item of its
  // submenu.
  Played sub = Play("click " + work_.string() + "\npoint 1 " + std::to_string(notes) + "\n");
  EXPECT_THAT(sub.output, HasSubstr("submenu of \"Notes\":\n"));
  EXPECT_GT(IndexOf(sub.output, "\"todo.txt\"", 1), 0) << sub.output;

  Played file = Play("click " + work_.string() + "\npoint 1 " + std::to_string(report) + "\n");
  EXPECT_THAT(file.output, HasSubstr("no submenu: \"report.txt\"\n"));
}

TEST_F(ScriptMode, ChoosingAFileOpensItAndRecordsItAsRecent) {
  Played top = Play("click " + work_.string() + "\npoint 1\n");
  int report = IndexOf(top.output, "\"report.txt\"", 1);
  int recent = IndexOf(top.output, R"("Recent Items\0")", 1);
  ASSERT_GT(report, 0) << top.output;
  ASSERT_GT(recent, 0) << top.output;

  Played run = Play(Click() + "choose 1 " + std::to_string(report) + "\nprint\n" + Click() +
                    "point 1 " + std::to_string(recent) + "\njournal\n");
  EXPECT_EQ(run.status, 0);
  std::string path = (work_ / "report.txt").string();
  EXPECT_THAT(run.output,
              HasSubstr("chose \"report.txt\"  ['OfD%']: handled\nfinder: open " + path + "\n"));
  EXPECT_THAT(run.output, HasSubstr("> print\nerror: line 3: no menu is open\n"));
  EXPECT_THAT(run.output, HasSubstr(R"(submenu of "Recent Items\0":)"));
  // Searches only from the Recent Items header onward, so a report.txt listed elsewhere in the
  // output does not count.
  std::string afterRecent = run.output.substr(run.output.find("submenu of \"Recent Items"));
  EXPECT_GT(IndexOf(afterRecent, "\"report.txt\"", 1), 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("journal:\n  open " + path + "\n"));
}

// A plug-in written in C against the toolbox's API (the Reveal in Finder example) loads beside
// Vantorel: both items are in the menu, and choosing the C plug-in's has the Finder reveal.
TEST_F(ScriptMode, APluginWrittenInCWorksBesideVantorel) {
  // The plug-in folder may not exist on a fresh disk. The bundle is a directory, hence the
  // recursive copy.
  std::filesystem::path folder = disk() / "Library" / "Contextual Menu Items";
  std::filesystem::create_directories(folder);
  std::filesystem::copy(std::string(VANTOREL_BINARY_DIR) + "/examples/RevealInFinder.plugin",
                        folder / "RevealInFinder.plugin", std::filesystem::copy_options::recursive);
  Played menu = Play(Click());
  EXPECT_THAT(menu.output, HasSubstr("plug-in org.example.reveal-in-finder\n"));
  EXPECT_THAT(menu.output, HasSubstr("plug-in com.quobrin.vantorel\n"));
  EXPECT_GT(IndexOf(menu.output, kPluginItem, 1), 0) << menu.output;
  int reveal = IndexOf(menu.output, "\"Reveal in Finder\"", 1);
  ASSERT_GT(reveal, 0) << menu.output;

  // A single number chooses a top-level item directly, with no submenu path.
  Played run = Play(Click() + "choose " + std::to_string(reveal) + "\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.output,
              HasSubstr("(HandleSelection done)\nfinder: reveal " + work_.string() + "\n"));
}

// A folder item opens its listing when pointed at, and, as its parent is choosable, opens the
// folder itself when chosen.
TEST_F(ScriptMode, ChoosingAFolderItemOpensTheFolder) {
  Played top = Play("click " + work_.string() + "\npoint 1\n");
  int notes = IndexOf(top.output, "\"Notes\"", 1);
  ASSERT_GT(notes, 0) << top.output;

  Played run = Play(Click() + "choose 1 " + std::to_string(notes) + "\n");
  EXPECT_EQ(run.status, 0);
  std::string path = (work_ / "Notes").string();
  EXPECT_THAT(run.output,
              HasSubstr("chose \"Notes\"  ['OfD%']: handled\nfinder: open " + path + "\n"));
}

// The preferences window, opened from the menu: turning "show invisibles" on shows a dot-file
// in the next contextual menu.
TEST_F(ScriptMode, PreferencesWindowChangesTheNextMenu) {
  // A dot-file that must stay out of listings until the preference is turned on.
  tb::test::WriteText(work_ / ".secret", "hidden");
  Played top = Play("click " + work_.string() + "\npoint 1\n");
  int prefs = IndexOf(top.output, "\"Vantorel Preferences…\"", 1);
  ASSERT_GT(prefs, 0) << top.output;
  // IndexOf returns 0 for a missing line, so this asserts the dot-file is absent.
  EXPECT_EQ(IndexOf(top.output, "\".secret\"", 1), 0) << top.output;

  // Choosing the preferences item opens a window. "click 1 qVRL:506" clicks the control with that
  // ID in window 1, and a new click and point then build a fresh menu.
  Played run = Play(Click() + "choose 1 " + std::to_string(prefs) +
                    "\nwindows\nclick 1 qVRL:506\n" + Click() + "point 1\n");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("windows:\n  1 \"Vantorel Preferences\" visible\n"));
  EXPECT_THAT(run.output, HasSubstr("clicked qVRL:506 \"Show invisible items\": value 1, "
                                    "command 'Of%6' handled\n"));
  // rfind takes the last "> point 1", so only the menu built after the preference changed is
  // searched.
  std::string after = run.output.substr(run.output.rfind("> point 1"));
  EXPECT_GT(IndexOf(after, "\".secret\"", 1), 0) << run.output;
}

// Command-choosing a file opens its information window; renaming it, locking it and opening
// it with a launcher entry act on the disk and through the Finder.
TEST_F(ScriptMode, InformationWindowRenamesLocksAndOpensWith) {
  // A minimal application bundle: an executable script and an Info.plist naming it and declaring
  // the package type APPL.
  std::filesystem::path app = disk() / "Applications" / "Editor.app";
  std::filesystem::create_directories(app / "Contents" / "MacOS");
  tb::test::WriteText(app / "Contents" / "MacOS" / "Editor", "#!/bin/sh\n");
  tb::test::WriteText(app / "Contents" / "Info.plist",
                      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>"
                      "CFBundleExecutable</key><string>Editor</string><key>CFBundlePackageType"
                      "</key><string>APPL</string></dict></plist>");
  // Replaces the file's permissions with read, write and execute for the owner only.
  std::filesystem::permissions(app / "Contents" / "MacOS" / "Editor",
                               std::filesystem::perms::owner_all);
  Played top = Play("click " + work_.string() + "\npoint 1\n");
  int report = IndexOf(top.output, "\"report.txt\"", 1);
  ASSERT_GT(report, 0) << top.output;

  // "keys cmd" makes the choose a command-choose, which opens the information window instead of
  // the file. "keys none" clears the modifier for what follows. Return commits the typed name, and
  // the popup picks entry 6 1.
  Played run = Play("keys cmd\n" + Click() + "choose 1 " + std::to_string(report) +
                    "\nkeys none\ntype 1 qVRL:500 \"summary.txt\"\nkey 1 return\n"
                    "click 1 qVRL:505\npopup 1 qVRL:509 6 1\njournal\n");
  EXPECT_EQ(run.status, 0) << run.output;
  // A command-choose opens nothing in the Finder.
  EXPECT_THAT(run.output, HasSubstr("chose \"report.txt\"  ['OfD%']: handled\nfinder: nothing\n"));
  EXPECT_THAT(run.output, HasSubstr("clicked qVRL:505 \"Locked\": value 1"));
  EXPECT_THAT(run.output, HasSubstr("chose 6 1 \"Editor.app\": command 'oPt0' handled, window "
                                    "closed\n"));
  std::filesystem::path renamed = work_ / "summary.txt";
  EXPECT_FALSE(std::filesystem::exists(work_ / "report.txt"));
  ASSERT_TRUE(std::filesystem::exists(renamed));
  // The lock is read back through the catalog. The path becomes an FSRef, the FSRef an FSSpec, and
  // the FSSpec's volume, parent and name go into a by-name PBGetCatInfoSync lookup.
  FSRef ref;
  FSSpec spec{};
  ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(renamed.c_str()), &ref, nullptr), noErr);
  ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr), noErr);
  CInfoPBRec pb{};
  Str255 name;
  // Copies the FSSpec's whole 64-byte Str63, length byte included, into a writable Str255 for
  // ioNamePtr.
  std::copy(spec.name, spec.name + 64, name);
  pb.hFileInfo.ioNamePtr = name;
  pb.hFileInfo.ioVRefNum = spec.vRefNum;
  pb.hFileInfo.ioDirID = spec.parID;
  // The parameter block is zero-initialized, so ioFDirIndex is 0 and the lookup goes by the given
  // name.
  ASSERT_EQ(PBGetCatInfoSync(&pb), noErr);
  EXPECT_TRUE(pb.hFileInfo.ioFlAttrib & kioFlAttribLockedMask);
  EXPECT_THAT(run.output, HasSubstr("  launch " + app.string() + " " + renamed.string() + "\n"));
}

// The information window's numbered buttons, its focus and its pointer, as a script reaches
// them: the creator's OK and Cancel (the third of each title), a click outside the fields
// taking the keyboard focus away, and the I-beam over an active field.
TEST_F(ScriptMode, InformationWindowButtonsFocusAndPointer) {
  Played top = Play("click " + work_.string() + "\npoint 1\n");
  int report = IndexOf(top.output, "\"report.txt\"", 1);
  ASSERT_GT(report, 0) << top.output;

  // Script lines: 1 keys, 2 click, 3 choose, 4 keys none, 5 type, 6 OK#3, 7 show, 8 Cancel#3, 9
  // show. Then 10 an ambiguous "OK", 11 "OK"#4 past the three, 12–13 clicks into and out of the
  // fields, 14 show, and 15–16 hovers. The error messages below depend on this numbering.
  Played run = Play("keys cmd\n" + Click() + "choose 1 " + std::to_string(report) +
                    "\nkeys none\ntype 1 qVRL:503 abcd\nclick 1 \"OK\"#3\nshow 1\n"
                    "click 1 \"Cancel\"#3\nshow 1\nclick 1 \"OK\"\nclick 1 \"OK\"#4\n"
                    "click 1 qVRL:500\nclick 1 qVRL:506\nshow 1\n"
                    "hover 1 qVRL:500\nhover 1 qVRL:505\n");
  EXPECT_EQ(run.status, 0) << run.output;
  // Returns the output from the echo of the given line onward. A missing line gives an empty
  // string, which makes the following HasSubstr fail instead of substr throwing.
  auto after = [&](const std::string& line) {
    size_t at = run.output.find("> " + line + "\n");
    return at == std::string::npos ? std::string() : run.output.substr(at);
  };
  EXPECT_THAT(after("click 1 \"OK\"#3"),
              HasSubstr("command 'OK_3' handled\n> show 1\nwindow 1 \"Item Information\""));
  EXPECT_THAT(after("click 1 \"OK\"#3"), HasSubstr("qVRL:503 edittext \"abcd\""));
  EXPECT_THAT(after("click 1 \"Cancel\"#3"), HasSubstr("command 'CAN3' handled"));
  std::string restored = after("click 1 \"Cancel\"#3");
  // Cuts at the next command, so only the show after Cancel is checked for the restored empty
  // field.
  restored = restored.substr(0, restored.find("> click 1 \"OK\"\n"));
  EXPECT_THAT(restored, HasSubstr("qVRL:503 edittext \"\": "));
  EXPECT_THAT(run.output, HasSubstr("error: line 10: 3 controls are titled \"OK\" in window "
                                    "\"Item Information\": say \"OK\"#1 to \"OK\"#3\n"));
  EXPECT_THAT(run.output, HasSubstr("error: line 11: no control \"OK\"#4 in window \"Item "
                                    "Information\" (it has 3 titled \"OK\")\n"));
  std::string unfocused = after("click 1 qVRL:506");
  // The state must end at visible and the newline, so any further flag after it, from focus or
  // otherwise, would fail the match.
  EXPECT_THAT(unfocused, HasSubstr("qVRL:500 edittext \"report.txt\": value 0, active, enabled, "
                                   "visible\n"));
  EXPECT_THAT(run.output, HasSubstr("pointer over qVRL:500 \"report.txt\": i-beam\n"));
  EXPECT_THAT(run.output, HasSubstr("pointer over qVRL:505 \"Locked\": arrow\n"));
}

// An item deleted by another program while the menu is open: choosing points along the path
// again, as a person's pointer passes the items, so the listing is read afresh and the item is
// no longer there to choose. No window opens and nothing is recorded.
TEST_F(ScriptMode, CommandChoosingAnItemThatHasGone) {
  Played top = Play("click " + work_.string() + "\npoint 1\n");
  int report = IndexOf(top.output, "\"report.txt\"", 1);
  ASSERT_GT(report, 0) << top.output;

  Played run = PlayWithPause(
      "keys cmd\n" + Click() + "point 1\n", "submenu of",
      [&] { std::filesystem::remove(work_ / "report.txt"); },
      "choose 1 " + std::to_string(report) + "\nwindows\n");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_THAT(run.output,
              HasSubstr("> choose 1 " + std::to_string(report) + "\nerror: line 4: item 1 " +
                        std::to_string(report) + ": no such item"));
  EXPECT_THAT(run.output, HasSubstr("> windows\nwindows: (none)\n"));
  // The failed choose must not have recorded anything as recent.
  EXPECT_FALSE(tb::test::RecentsFileExists());
}

TEST_F(ScriptMode, CapsLockAloneForcesTheItemWhenBothSectionsAreOff) {
  WritePrefs({0x3F, 0x00, 0x00, 0x00});
  // Three clicks: without modifiers, with Caps Lock alone, and with Caps Lock and Control. Only
  // the middle one is expected to show the plug-in's item.
  Played run = Play(Click() + "keys caps\n" + Click() + "keys caps+control\n" + Click());
  std::string click = "> " + Click();
  EXPECT_THAT(run.output, HasSubstr(click + "menu: (empty)\n> keys caps\nkeys: caps\n" + click +
                                    "menu:\n  1 " + kPluginItem));
  // A Control-click with Caps Lock on does not force it.
  EXPECT_THAT(run.output, HasSubstr("keys: caps+control\n" + click + "menu: (empty)\n"));
}

TEST_F(ScriptMode, APlainFileGetsTheNotAFolderMessage) {
  // Clicks the file itself rather than a folder.
  Played run = Play("click " + (work_ / "report.txt").string() + "\npoint 1\n");
  EXPECT_THAT(run.output, HasSubstr("submenu of " + kPluginItem + ":\n"));
  EXPECT_THAT(run.output, HasSubstr("\"Not a folder\""));
}

// Names are data: a file named to look like a line of output, or to drive a terminal, shows
// escaped wherever a line holds it (menus, listings, windows, the Finder's journal and its
// file), never as a line of its own.
TEST_F(ScriptMode, ControlCharactersInNamesAreEscapedInEveryLine) {
  const std::filesystem::path folder = disk() / "Users" / "Shared" / "Names";
  std::filesystem::create_directories(folder);
  // File names holding a newline and an escape sequence. If printed raw, they would make a line of
  // their own or colour a terminal.
  tb::test::WriteText(folder / "x\n  open FAKE-ENTRY", "forged");
  tb::test::WriteText(folder / "red\x1B[31mtext", "coloured");
  const std::filesystem::path journal = root() / "journal.txt";
  // The Finder's journal also goes to this file, so the escaping of names written there can be
  // checked byte for byte.
  setenv("VANTOREL_FINDER_JOURNAL", journal.c_str(), 1);
  const std::string click = "click \"" + folder.string() + "\"\n";
  Played top = Play(click + "point 1\n");
  const int forged = IndexOf(top.output, R"("x\n  open FAKE-ENTRY")", 1);
  ASSERT_GT(forged, 0) << top.output;
  EXPECT_GT(IndexOf(top.output, R"("red\x1B[31mtext")", 1), 0) << top.output;

  const std::string choose = "choose 1 " + std::to_string(forged) + "\n";
  // The first choose opens the forged file through the Finder, and journal and ls print it again.
  // A command-choose then opens its information window, which "show 1" prints.
  Played run = Play(click + choose + "journal\nls \"" + folder.string() + "\"\nkeys cmd\n" + click +
                    choose + "keys none\nshow 1\n");
  auto bytes = tb::test::ReadBytes(journal);
  const std::string written(bytes.begin(), bytes.end());
  // Both runs' output and the journal file are checked together. Any raw escape byte, or any line
  // beginning with the forged text, fails.
  const std::string all = top.output + run.output + written;
  EXPECT_EQ(all.find('\x1B'), std::string::npos);
  std::istringstream lines(all);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_FALSE(line.starts_with("  open FAKE-ENTRY")) << "a line a name made up";
  }
  // The expected path carries a printed backslash and n in place of the newline in the name.
  const std::string path = (folder / "x").string() + R"(\n  open FAKE-ENTRY)";
  EXPECT_THAT(run.output, HasSubstr("finder: open " + path + "\n"));
  EXPECT_THAT(run.output, HasSubstr("journal:\n  open " + path + "\n"));
  EXPECT_THAT(run.output, HasSubstr("\n  red\\x1B[31mtext\n"));                       // ls
  EXPECT_THAT(run.output, HasSubstr(R"(qVRL:500 edittext "x\n  open FAKE-ENTRY")"));  // its window
  // The journal file holds exactly one line, for the single plain choose. The command-choose wrote
  // nothing there.
  EXPECT_EQ(written, "open " + path + "\n");
}

struct ErrorCase {
  const char* name;
  std::string line;
  std::string message;
};

// Lets gtest show a failing case by its name rather than by its raw fields.
void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class ScriptErrors : public ScriptMode, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ScriptErrors, ReportsTheLineAndGoesOnUnlessStrict) {
  std::string script = Click() + GetParam().line + "\nclose\n";
  std::string expected = "error: line 2: " + GetParam().message + "\n";

  // Without --strict the error is printed, the script goes on to close, and the exit status stays
  // 0.
  Played lenient = Play(script);
  EXPECT_EQ(lenient.status, 0);
  EXPECT_THAT(lenient.output, HasSubstr(expected));
  EXPECT_THAT(lenient.output, HasSubstr("> close\nclosed\n"));

  // With --strict the first error stops the script with status 1, so close never runs.
  Played strict = Play(script, "--strict");
  EXPECT_EQ(strict.status, 1);
  EXPECT_THAT(strict.output, HasSubstr(expected));
  EXPECT_THAT(strict.output, Not(HasSubstr("> close")));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptErrors,
    ::testing::Values(
        ErrorCase{"UnknownCommand", "jump 1", "unknown command \"jump\""},
        ErrorCase{"OutOfRange", "point 2", "item 2: no such item (the menu has 1)"},
        ErrorCase{"DisabledHeader", "point 1 1", R"(item 1 1 "Commands" is disabled)"},
        ErrorCase{"NotANumber", "point 1 x", "not an item number: \"x\""},
        ErrorCase{"ChoosingASubmenu", "choose 1", R"(item 1 "Vantorel\0" opens a submenu)"},
        ErrorCase{"UnknownKeys", "keys hyper", "unknown keys \"hyper\""},
        ErrorCase{"NoSuchItem", "click /no/such/item", "no such item: /no/such/item"},
        ErrorCase{"OpenQuote", "click \"unfinished", "unterminated quote"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
