// The installer's shell: start-up, the menu bar's state, and the commands it dispatches.
#include <gmock/gmock.h>

#include <CarbonEvents.h>
#include <DriverInput.h>
#include <Menus.h>
#include <PictureView.h>
#include <WindowView.h>
#include "tests/installer/installer_fixture.h"

namespace installer_test {
namespace {

// Starts the installer once the base SetUp has no fatal failure. Tests that must change the disk
// first use InstallerTest directly and start it themselves.
class Shell : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    if (HasFatalFailure()) return;
    StartInstaller();
  }

  // Sends the command as a menu choice would, and returns the handlers' result.
  static OSStatus Command(UInt32 commandID) {
    HICommand command{};
    command.commandID = commandID;
    EventRef event = nullptr;
    // Builds a command-process event carrying an HICommand with only commandID set, hands it
    // straight to MainEventHandler without going through any event target, then releases it.
    CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, 0, kEventAttributeNone, &event);
    SetEventParameter(event, kEventParamDirectObject, typeHICommand, sizeof command, &command);
    OSStatus result = MainEventHandler(nullptr, event, nullptr);
    ReleaseEvent(event);
    return result;
  }

  // The enabled state of the About item and of the menus holding Install and Select.
  static std::vector<bool> MenuState() {
    std::vector<bool> state;
    MenuRef menu;
    MenuItemIndex item;
    // Entry 0 is the About item's own state. EXPECT rather than ASSERT lets a missing command
    // record a failure and still return a state.
    EXPECT_EQ(GetIndMenuItemWithCommandID(nullptr, kCommandAbout, 1, &menu, &item), noErr);
    state.push_back(IsMenuItemEnabled(menu, item));
    for (UInt32 command : {kCommandInstall, kCommandSelectComponent}) {
      EXPECT_EQ(GetIndMenuItemWithCommandID(nullptr, command, 1, &menu, &item), noErr);
      // Index 0 reads the enabled state of the whole menu holding Install or Select, not of the
      // item itself.
      state.push_back(IsMenuItemEnabled(menu, 0));
    }
    return state;
  }
};

// Every window is made at start-up, but gMoveWindow is the only one visible; the row starts active
// and every menu enabled.
TEST_F(Shell, StartUpMakesEveryWindowAndShowsOnlyTheMainOne) {
  for (WindowRef window :
       {gMoveWindow, gAboutWindow, gFinishWindow, gUninstallWin, gAlertWindow, gUninstallWarn}) {
    ASSERT_TRUE(IsValidWindowPtr(window));
    EXPECT_EQ(IsWindowVisible(window), window == gMoveWindow);
  }
  ASSERT_NE(gCheck, nullptr);
  ASSERT_NE(gTextField, nullptr);
  ASSERT_NE(gIcon, nullptr);
  EXPECT_TRUE(Active());
  EXPECT_THAT(MenuState(), ::testing::Each(true));
}

TEST_F(Shell, TheBannerIsTheApplicationsPictureDrawnAtItsPlace) {
  tb::windows::WindowView view;
  ASSERT_TRUE(tb::windows::DescribeWindow(gMoveWindow, &view));
  const tb::windows::ControlView* banner = nullptr;
  for (const auto& control : view.controls) {
    if (control.kind == kControlKindPicture) banner = &control;
  }
  ASSERT_NE(banner, nullptr);
  // The banner's bounds in the main window, top 9 and right 490, match the picture's own 490 by 49
  // pixels.
  EXPECT_EQ(banner->bounds.top, 9);
  EXPECT_EQ(banner->bounds.right, 490);
  auto pixels = tb::pictures::DecodePicture(banner->picture);
  EXPECT_EQ(pixels.width, 490);
  EXPECT_EQ(pixels.height, 49);
  ASSERT_FALSE(pixels.rgb.empty());
  EXPECT_GT(pixels.rgb[0], 200);  // the brand's orange at the left edge
  EXPECT_LT(pixels.rgb[2], 120);
}

// Uses the base fixture, so the bundle can be removed before the installer starts.
TEST_F(InstallerTest, WithoutTheBundleTheRowStartsInactive) {
  fs::remove_all(source());
  StartInstaller();
  EXPECT_TRUE(Inactive());
  EXPECT_TRUE(IsWindowVisible(gMoveWindow));
}

TEST_F(Shell, AboutDisablesTheMenusAndClosingItEnablesThemAgain) {
  // About still answers eventNotHandledErr, yet brings its window to the front and disables all
  // three menu states.
  EXPECT_EQ(Command(kCommandAbout), eventNotHandledErr);
  EXPECT_TRUE(IsWindowVisible(gAboutWindow));
  EXPECT_EQ(FrontWindow(), gAboutWindow);
  EXPECT_THAT(MenuState(), ::testing::ElementsAre(false, false, false));
  // Quit lives in the application menu, which only loses its About item.
  MenuRef menu;
  MenuItemIndex item;
  ASSERT_EQ(GetIndMenuItemWithCommandID(nullptr, kCommandQuit, 1, &menu, &item), noErr);
  EXPECT_TRUE(IsMenuItemEnabled(menu, 0) && IsMenuItemEnabled(menu, item));

  // Closing About hides the window, so the next About shows that same window again.
  EXPECT_EQ(Command(kCommandCloseAbout), eventNotHandledErr);
  EXPECT_FALSE(IsWindowVisible(gAboutWindow));
  EXPECT_THAT(MenuState(), ::testing::Each(true));
  EXPECT_EQ(Command(kCommandAbout), eventNotHandledErr);  // shown again, not disposed
  EXPECT_TRUE(IsWindowVisible(gAboutWindow));
}

// Select sets the box to 1 every time, even when it is already on or deactivated, and leaves a
// deactivated box inactive.
TEST_F(Shell, SelectTurnsTheBoxOnAndNeverActivatesIt) {
  SetControlValue(gCheck, 0);
  EXPECT_EQ(Command(kCommandSelectComponent), eventNotHandledErr);
  EXPECT_EQ(GetControlValue(gCheck), 1);
  EXPECT_EQ(Command(kCommandSelectComponent), eventNotHandledErr);
  EXPECT_EQ(GetControlValue(gCheck), 1);
  SetControlValue(gCheck, 0);
  DeactivateControl(gCheck);
  Command(kCommandSelectComponent);
  EXPECT_EQ(GetControlValue(gCheck), 1);
  EXPECT_FALSE(IsControlActive(gCheck));
}

TEST_F(Shell, AnUnknownCommandChangesNothingAndIsPassedOn) {
  // A code no handler knows; the menus stay enabled and no window shows.
  EXPECT_EQ(Command('zzzz'), eventNotHandledErr);
  EXPECT_THAT(MenuState(), ::testing::Each(true));
  for (WindowRef window :
       {gAboutWindow, gFinishWindow, gUninstallWin, gAlertWindow, gUninstallWarn}) {
    EXPECT_FALSE(IsWindowVisible(window));
  }
  EventRef other = nullptr;
  // A window-class event is not a command, and the handler passes it on too.
  CreateEvent(nullptr, kEventClassWindow, 1, 0, kEventAttributeNone, &other);
  EXPECT_EQ(MainEventHandler(nullptr, other, nullptr), eventNotHandledErr);
  ReleaseEvent(other);
}

TEST_F(Shell, AFailureLeavesTheMenusDisabled) {
  // With false, the uninstall warning shows instead of the alert window, the menus end disabled,
  // and About stays hidden.
  ShowAlertWindow(false);
  EXPECT_TRUE(IsWindowVisible(gUninstallWarn));
  EXPECT_THAT(MenuState(), ::testing::ElementsAre(false, false, false));
  EXPECT_FALSE(IsWindowVisible(gAboutWindow));
}

// About, then Install from the main window, then About's OK: the result keeps the menus
// disabled, and neither the buttons nor the menus start a second run.
TEST_F(Shell, AfterAResultTheMenusStayDisabledAndNoSecondRunStarts) {
  Command(kCommandAbout);
  // With the source gone, Install fails at once and shows the alert while About is open. Closing
  // About afterwards must not enable the menus again.
  fs::remove_all(source());  // the run fails at once, without a Finder
  Command(kCommandInstall);
  ASSERT_TRUE(IsWindowVisible(gAlertWindow));
  Command(kCommandCloseAbout);
  EXPECT_FALSE(IsWindowVisible(gAboutWindow));
  EXPECT_THAT(MenuState(), ::testing::ElementsAre(false, false, false));

  // With the alert hidden by hand, Install and Uninstall are sent again; no result window showing
  // proves that no second run started.
  HideWindow(gAlertWindow);
  for (UInt32 command : {kCommandInstall, kCommandUninstall}) Command(command);
  for (WindowRef window : {gFinishWindow, gUninstallWin, gAlertWindow, gUninstallWarn}) {
    EXPECT_FALSE(IsWindowVisible(window));
  }
}

TEST_F(Shell, QuitEndsTheApplicationEventLoop) {
  // Quit is passed on as well, but only after asking the application's event loop to end.
  EXPECT_EQ(Command(kCommandQuit), eventNotHandledErr);
  EXPECT_TRUE(tb::events::QuitRequested());
}

TEST_F(Shell, MenuChoicesReachTheHandlerThroughTheApplicationTarget) {
  MenuRef menu;
  MenuItemIndex item;
  ASSERT_EQ(GetIndMenuItemWithCommandID(nullptr, kCommandAbout, 1, &menu, &item), noErr);
  // Sent through the menu rather than straight to the handler, so the window shows only if the
  // handler is installed on the application target.
  tb::menus::SendCommandProcess(menu, item);
  EXPECT_TRUE(IsWindowVisible(gAboutWindow));
}

}  // namespace
}  // namespace installer_test
