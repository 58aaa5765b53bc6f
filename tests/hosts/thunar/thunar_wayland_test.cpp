// The Thunar extension in Thunar running as a Wayland client of a compositor with no X server
// anywhere: the item in Thunar's menu and a choice from its submenu, as on X.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "tests/hosts/thunar/thunar_fixture.h"
#include "tests/support/wayland_screen.h"

namespace {

using screentest::atspi::Node;
using vantorel::thunar::test::Thunar;

class ThunarOnWayland : public Thunar {
 protected:
  std::string StartScreen() override { return wayland_.Start(); }
  void StopScreen() override { wayland_.Stop(); }
  void Type(const std::string& text) override { wayland_.Type(text); }

  // A menu's place on a Wayland screen is the compositor's to choose, and GTK tells AT-SPI only
  // places within each menu's own surface: menus are driven with the keyboard, as a person may.
  // Presses Down until `entry` is its menu's selected one.
  static bool SelectByKeys(const Node& entry) {
    for (int step = 0; step < 40; ++step) {
      if (screentest::PumpUntil(
              [&] { return entry.Has(ATSPI_STATE_SELECTED) || entry.Has(ATSPI_STATE_FOCUSED); },
              0.3))
        return true;
      screentest::PressKey("Down");
    }
    return false;
  }

  screentest::WaylandScreen wayland_;
};

TEST_F(ThunarOnWayland, TheItemIsInTheMenuAndADocumentChosenOpens) {
  ASSERT_EQ(getenv("DISPLAY"), nullptr);
  Node item = OpenFolderMenu();
  ASSERT_TRUE(item) << "no Vantorel item in Thunar's menu";
  ASSERT_TRUE(SelectByKeys(item));
  screentest::PressKey("Right");
  Node beta =
      screentest::atspi::WaitFor([&] { return screentest::atspi::MenuEntry(item, "beta.txt"); });
  ASSERT_TRUE(beta) << "the plug-in's submenu did not show";
  ASSERT_TRUE(SelectByKeys(beta));
  wayland_.Screenshot("thunar-wayland-menu.png");
  screentest::PressKey("Return");
  EXPECT_TRUE(JournalGets("open " + (folder_ / "beta.txt").string()));
  EXPECT_TRUE(ThunarRuns());
}

}  // namespace
