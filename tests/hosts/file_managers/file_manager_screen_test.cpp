// Each file manager on a screen of the test's own, driven as a person would: its own context
// menus open and are read back through AT-SPI. This is the ground the extensions' tests stand
// on: a file manager that fails here cannot be tested with an extension either.
#include <gtest/gtest.h>

#include "tests/hosts/file_managers/file_manager_kinds.h"
#include "tests/support/file_manager_screen.h"
#include "tests/support/session_bus.h"
#include "tests/support/temp_system_disk.h"

namespace {

namespace fs = std::filesystem;
using vantorel::hosts::test::FileManagerCase;

// A fresh temporary disk for each case, holding Work with Docs, Pictures and notes.txt, plus a
// screen, a session bus carrying the accessibility services, and the file manager opened on Work.
class FileManagerScreen : public tb::test::TempSystemDisk,
                          public testing::WithParamInterface<FileManagerCase> {
 protected:
  // A missing program, screen or bus skips the case rather than failing it. Only an accessibility
  // bus that cannot be enabled, or a file manager that will not start, fails it.
  void SetUp() override {
    TempSystemDisk::SetUp();
    const auto& kind = GetParam().kind;
    if (!screentest::OnPath(kind.command[0]))
      GTEST_SKIP() << kind.name << " is not installed (scripts/setup.sh installs it)";
    folder_ = root() / "Work";
    for (const char* sub : {"Docs", "Pictures"}) fs::create_directories(folder_ / sub);
    tb::test::WriteText(folder_ / "notes.txt", "notes");
    // The session is isolated under the test's root before anything starts, so the file manager's
    // home comes from root()/session.
    screentest::fm::IsolateSession(root() / "session");
    std::string why = screen_.Start();
    if (!why.empty()) GTEST_SKIP() << "no screen: " << why;
    why = bus_.Start(root() / "bus", {screentest::fm::AccessibilityServices(root() / "services")});
    if (!why.empty()) GTEST_SKIP() << "no session bus: " << why;
    ASSERT_TRUE(screentest::fm::EnableAccessibility(bus_.connection())) << "no accessibility bus";
    // Started last, once the screen and the bus with accessibility are up; an empty string means
    // it started.
    why = fm_.Start(kind, folder_, root() / "session" / "home");
    ASSERT_EQ(why, "");
  }
  // Stopped in the reverse order of starting: the file manager, then the bus it talks to, then the
  // screen, then the disk.
  void TearDown() override {
    fm_.Stop();
    bus_.Stop();
    screen_.Stop();
    TempSystemDisk::TearDown();
  }

  screentest::Screen screen_;
  tb::test::SessionBus bus_;
  screentest::fm::FileManager fm_;
  fs::path folder_;
};

// The case's two entries are chosen so that each menu has one the other lacks. The folder's entry
// must appear and the background's must not, and a failure prints the entries shown.
TEST_P(FileManagerScreen, AFoldersMenuShowsItsOwnEntries) {
  ASSERT_TRUE(fm_.OpenItemMenu("Docs")) << "no menu for the folder";
  EXPECT_TRUE(fm_.WaitForMenuEntry(GetParam().folderEntry))
      << testing::PrintToString(fm_.ShownMenuEntries());
  EXPECT_FALSE(fm_.ShownMenuEntry(GetParam().backgroundEntry))
      << testing::PrintToString(fm_.ShownMenuEntries());
  fm_.CloseMenu();
  EXPECT_TRUE(fm_.Runs());
}

// The mirror of the folder's test: the background entry must appear and the folder entry must not.
TEST_P(FileManagerScreen, TheBackgroundsMenuShowsItsOwnEntries) {
  ASSERT_TRUE(fm_.OpenBackgroundMenu("Docs")) << "no menu for the folder's background";
  EXPECT_TRUE(fm_.WaitForMenuEntry(GetParam().backgroundEntry))
      << testing::PrintToString(fm_.ShownMenuEntries());
  EXPECT_FALSE(fm_.ShownMenuEntry(GetParam().folderEntry));
  fm_.CloseMenu();
  EXPECT_TRUE(fm_.Runs());
}

// One instance per case, named by its kind, e.g.
// FileManagers/FileManagerScreen.AFoldersMenuShowsItsOwnEntries/Nautilus.
INSTANTIATE_TEST_SUITE_P(FileManagers, FileManagerScreen,
                         testing::ValuesIn(vantorel::hosts::test::FileManagerCases()),
                         vantorel::hosts::test::CaseName<testing::TestParamInfo<FileManagerCase>>);

}  // namespace
