// The driver an application runs under, picked from the environment when its event loop starts:
// a script's lines carried out one a turn, against the application's own menu bar.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <string_view>
#include <vector>

#include <CarbonEventLoop.h>
#include <CarbonEvents.h>
#include <Menus.h>
#include "tests/support/temp_system_disk.h"
#include "toolbox/windows/menu_bar.h"
#include "toolbox/windows/nib_model.h"

namespace {

using ::testing::HasSubstr;

// The one menu bar all tests use. Quit and Go have command keys, Stop starts disabled, and About
// has no key.
constexpr std::string_view kBar = R"(<interface><menubar name="Bar">
    <menu title="App"><item title="About" command="ABOT"/><item title="Quit" command="QUIT" key="Q"/></menu>
    <menu title="Do"><item title="Go" command="GOGO" key="G"/><item title="Stop" command="STOP" enabled="false"/></menu>
  </menubar></interface>)";

// Command IDs that reached the application handler, in the order they arrived.
std::vector<UInt32> gCommands;

// Records every processed command. It returns eventNotHandledErr, so the event keeps going to any
// later handler after it is recorded.
OSStatus Commands(EventHandlerCallRef, EventRef event, void*) {
  HICommand command{};
  GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr,
                    &command);
  gCommands.push_back(command.commandID);
  // Quitting ends RunApplicationEventLoop, which is also what makes Run return early.
  if (command.commandID == 'QUIT') QuitApplicationEventLoop();
  // The About item disables its menu, as a window the application presents would.
  if (command.commandID == 'ABOT') DisableMenuItem(command.menu.menuRef, 0);
  return eventNotHandledErr;
}

class StartupDriver : public tb::test::TempSystemDisk {
 protected:
  // Each test parses the interface and installs its first menu bar. It then puts the command
  // recorder on the application target before any script runs.
  void SetUp() override {
    TempSystemDisk::SetUp();
    auto model =
        tb::nib::ReadInterface({reinterpret_cast<const uint8_t*>(kBar.data()), kBar.size()});
    ASSERT_TRUE(model);
    ASSERT_EQ(tb::windows::SetMenuBar(model->menuBars.at(0)), noErr);
    EventTypeSpec spec = {kEventClassCommand, kEventCommandProcess};
    ASSERT_EQ(InstallEventHandler(GetApplicationEventTarget(), NewEventHandlerUPP(Commands), 1,
                                  &spec, nullptr, &handler_),
              noErr);
  }
  // Unsetting both variables keeps a later event loop in the same process from starting under the
  // script driver.
  void TearDown() override {
    RemoveEventHandler(handler_);
    tb::windows::SetMenuBar({});
    unsetenv("VANTOREL_DRIVER");
    unsetenv("VANTOREL_SCRIPT");
    TempSystemDisk::TearDown();
  }
  // Runs the application's loop under the script; returns what it printed.
  std::string Run(const std::string& script) {
    // The script is written to disk and found through VANTOREL_SCRIPT. VANTOREL_DRIVER=script
    // selects the script driver when the loop starts.
    tb::test::WriteText(root() / "script.txt", script);
    setenv("VANTOREL_DRIVER", "script", 1);
    setenv("VANTOREL_SCRIPT", (root() / "script.txt").c_str(), 1);
    ::testing::internal::CaptureStdout();
    // This returns once the loop quits, either through a Quit command or when the driver reaches
    // the end of the script.
    RunApplicationEventLoop();
    return ::testing::internal::GetCapturedStdout();
  }

  EventHandlerRef handler_ = nullptr;
};

TEST_F(StartupDriver, MenuChoicesReachTheApplicationAndTheScriptEndQuits) {
  // "key cmd+g" reaches Go through its command key even though the item's key is written "G".
  // About then disables the App menu, so the final Quit line fails instead of quitting. The loop
  // ends only because the script ran out.
  std::string out = Run("menu Do Go\nkey cmd+g\nmenu App About\nmenu App Quit\n");
  EXPECT_EQ(gCommands, (std::vector<UInt32>{'GOGO', 'GOGO', 'ABOT'}));
  // Each line is echoed after "> ", and an error names its line number before the driver goes on.
  EXPECT_THAT(out, HasSubstr("> menu App Quit\nerror: line 4: \"Quit\" is disabled\n"));
  EXPECT_THAT(out, HasSubstr("end of script"));
}

TEST_F(StartupDriver, QuitEndsTheLoopBeforeTheRestOfTheScript) {
  // Quit stops the loop at once, so the second line is never echoed or run.
  std::string out = Run("key cmd+Q\nmenu Do Go\n");
  EXPECT_EQ(gCommands, (std::vector<UInt32>{'QUIT'}));
  EXPECT_THAT(out, ::testing::Not(HasSubstr("menu Do Go")));
}

struct BadLine {
  const char* line;
  const char* error;
};

class StartupDriverErrors : public StartupDriver, public ::testing::WithParamInterface<BadLine> {};

TEST_P(StartupDriverErrors, ReportsTheLineAndGoesOn) {
  std::string out = Run(std::string(GetParam().line) + "\nmenu Do Go\n");
  EXPECT_THAT(out, HasSubstr("error: line 1: " + std::string(GetParam().error)));
  EXPECT_EQ(gCommands, (std::vector<UInt32>{'GOGO'}));
}

INSTANTIATE_TEST_SUITE_P(Lines, StartupDriverErrors,
                         ::testing::Values(BadLine{"menu Do Stop", "\"Stop\" is disabled"},
                                           BadLine{"menu Nope Go", "no menu \"Nope\""},
                                           BadLine{"menu Do Nope",
                                                   "no item \"Nope\" in menu \"Do\""},
                                           BadLine{"key cmd+z", "no menu item has cmd+z"},
                                           BadLine{"wait soon", "a wait is a number of seconds"},
                                           BadLine{"click Main OK", "no such window: \"Main\""},
                                           BadLine{"dance", "unknown command \"dance\""}));

// A 0.05 s timer fires about six times in 0.3 s, and the test asks for at least 4 to allow for
// timing slack. Firing at all during the wait shows that wait keeps running the loop instead of
// blocking it.
TEST_F(StartupDriver, WaitLetsTimersRunBeforeTheNextLine) {
  int fired = 0;
  EventLoopTimerRef timer = nullptr;
  InstallEventLoopTimer(
      GetMainEventLoop(), 0, 0.05,
      [](EventLoopTimerRef, void* count) { ++*static_cast<int*>(count); }, &fired, &timer);
  Run("wait 0.3\nmenu Do Go\n");
  RemoveEventLoopTimer(timer);
  EXPECT_GE(fired, 4);
}

TEST_F(StartupDriver, MenusPrintsTheBarWithItsStates) {
  std::string out = Run("menus\n");
  // The listing shows each menu's items in quotes, followed by the command key or "(disabled)".
  EXPECT_THAT(out, HasSubstr("menu \"Do\"\n  \"Go\" cmd+G\n  \"Stop\" (disabled)\n"));
}

}  // namespace
