// The plug-in's two windows drawn by the GTK driver on a real X server, as the plug-in makes and
// fills them: every control shows whole, inside its window and apart from the others at GTK's
// natural sizes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <GtkDriver.h>
#include <ScreenDriver.h>
#include <WindowView.h>

#include <memory>
#include <string>

#include "plugin/info/info_window.h"
#include "plugin/prefs/preferences.h"
#include "plugin/prefs/prefs_window.h"
#include "tests/plugin/screen/plugin_on_screen.h"
#include "tests/support/plugin_bundle.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/widget_layout.h"

namespace {

class PluginWindowLayout : public tb::test::PluginOnScreen,
                           public ::testing::WithParamInterface<const char*> {
 protected:
  // The window as the plug-in opens it, on screen at its size.
  WindowRef Open(const std::string& name) {
    if (name == "OptionWindow") {
      FSSpec item = MakeFile("Users/Shared/Quarterly figures.txt", "figures");
      ShowInfoWindow(&item);
      return gInfoWindow;
    }
    ShowPrefsWindow();
    return gPrefsWindow;
  }
};

TEST_P(PluginWindowLayout, ShowsEveryControlWholeAndApart) {
  WindowRef window = Open(GetParam());
  ASSERT_NE(window, nullptr);
  GtkWidget* shown = driver_->WindowWidget(window);
  ASSERT_TRUE(screentest::PumpUntil([&] { return shown && gtk_widget_get_mapped(shown); }));
  screentest::PumpUntil([] { return false; }, 0.3);  // let it settle at its size
  screentest::Screenshot(std::string("plugin-") + GetParam() + ".png");
  tb::windows::WindowView view;
  ASSERT_TRUE(tb::windows::DescribeWindow(window, &view));
  EXPECT_THAT(screentest::LayoutFaults(*driver_, view), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(BothWindows, PluginWindowLayout,
                         ::testing::Values("OptionWindow", "FolderWindow"),
                         [](const auto& info) { return std::string(info.param); });

// A folder has no type or creator: its two code fields show nothing and cannot be typed into.
// Its extension box shows whether its extension is shown.
using PluginInformation = tb::test::PluginOnScreen;

TEST_F(PluginInformation, AFoldersInformationHasNoCodesToEdit) {
  FSSpec folder = MakeFolder("Users/Shared/Photos.album");
  ShowInfoWindow(&folder);
  GtkWidget* shown = driver_->WindowWidget(gInfoWindow);
  ASSERT_TRUE(screentest::PumpUntil([&] { return shown && gtk_widget_get_mapped(shown); }));
  screentest::PumpUntil([] { return false; }, 0.3);
  screentest::Screenshot("plugin-folder-information.png");
  for (int field : {2, 3}) {  // controls 502 and 503
    GtkWidget* widget = driver_->ControlWidget(gInfoControls[field]);
    ASSERT_NE(widget, nullptr);
    EXPECT_FALSE(gtk_widget_is_sensitive(widget)) << "field " << field;
    if (GTK_IS_ENTRY(widget)) {
      EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(widget)), "") << field;
    }
  }
  GtkWidget* box = driver_->ControlWidget(gInfoControls[4]);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(box)));
}

}  // namespace
