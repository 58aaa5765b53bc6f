// The application's menu bar under the GTK driver on a real X server: drawn at the top of the
// application's window from its interface file, item states read afresh as a menu opens,
// choices and Ctrl or Super key equivalents reaching the application's command handler.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <CarbonEvents.h>
#include <GtkDriver.h>
#include <IBCarbonRuntime.h>
#include <MacWindows.h>
#include <Menus.h>
#include <ScreenDriver.h>

#include <memory>
#include <vector>

#include "tests/support/nib_bundle.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/screen_menus.h"
#include "tests/support/temp_system_disk.h"

namespace {

using screentest::ItemNamed;
using screentest::Texts;
using ::testing::ElementsAre;

constexpr const char* kNib = R"(<?xml version="1.0" encoding="UTF-8"?>
<interface>
  <menubar name="Bar">
    <menu title="App">
      <item title="About" command="ABOT"/>
      <item separator="true"/>
      <item title="Quit" command="QUIT" key="Q"/>
    </menu>
    <menu title="Edit">
      <item title="Copy" command="COPY" key="C"/>
      <item title="Paste" command="PAST" key="V" enabled="false"/>
      <item title="More">
        <menu title="More"><item title="Deep" command="DEEP" key="D"/></menu>
      </item>
    </menu>
  </menubar>
  <menubar name="Other">
    <menu title="Tools"><item title="Sort" command="SORT"/></menu>
  </menubar>
  <window name="Main" title="Main" left="100" top="100" width="300" height="120">
    <control kind="edittext" signature="test" id="1" left="20" top="20" width="200" height="24"/>
  </window>
</interface>
)";

std::vector<UInt32> gCommands;

OSStatus RecordCommand(EventHandlerCallRef, EventRef event, void*) {
  HICommand command{};
  GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr,
                    &command);
  gCommands.push_back(command.commandID);
  return noErr;
}

class GtkMenuBar : public tb::test::TempSystemDisk {
 protected:
  void SetUp() override {
    TempSystemDisk::SetUp();
    std::string why = screen_.Start();
    if (!why.empty()) GTEST_SKIP() << "no screen for GTK: " << why;
    tb::drivers::SetScreenDriver(driver_.get());
    bundle_ = tb::test::MakeNibBundle(root() / "Menus.app", "main", kNib);
    ASSERT_NE(bundle_, nullptr);
    ASSERT_EQ(CreateNibReferenceWithCFBundle(bundle_, CFSTR("main"), &nib_), noErr);
    ASSERT_EQ(SetMenuBarFromNib(nib_, CFSTR("Bar")), noErr);
    ASSERT_EQ(CreateWindowFromNib(nib_, CFSTR("Main"), &window_), noErr);
    EventTypeSpec spec = {kEventClassCommand, kEventCommandProcess};
    ASSERT_EQ(InstallEventHandler(GetApplicationEventTarget(), RecordCommand, 1, &spec, nullptr,
                                  &handler_),
              noErr);
    gCommands.clear();
    ShowWindow(window_);
    bar_ = driver_->MenuBarWidget(window_);
    ASSERT_NE(bar_, nullptr);
    ASSERT_TRUE(screentest::PumpUntil([&] { return gtk_widget_get_mapped(bar_); }));
    screentest::PumpUntil([] { return false; }, 0.3);  // let the window settle on screen
  }
  void TearDown() override {
    if (handler_) RemoveEventHandler(handler_);
    if (window_) DisposeWindow(window_);
    if (nib_) DisposeNibReference(nib_);
    if (bundle_) CFRelease(bundle_);
    tb::drivers::SetScreenDriver(nullptr);
    driver_.reset();
    screen_.Stop();
    TempSystemDisk::TearDown();
  }

  // Clicks the widget and waits until `done`.
  bool ClickUntil(GtkWidget* widget, const std::function<bool()>& done) {
    int x = 0, y = 0;
    if (!screentest::CenterOf(widget, &x, &y)) return false;
    screentest::Click(x, y, 1);
    return screentest::PumpUntil(done);
  }

  // The menu of a title or an item, once it is on screen.
  GtkWidget* OpenedMenu(GtkWidget* item) {
    GtkWidget* menu = nullptr;
    screentest::PumpUntil([&] {
      menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item));
      return menu && gtk_widget_get_mapped(menu) && !Texts(menu).empty();
    });
    return menu;
  }

  screentest::Screen screen_;
  std::unique_ptr<tb::drivers::gtk::Driver> driver_ = std::make_unique<tb::drivers::gtk::Driver>();
  CFBundleRef bundle_ = nullptr;
  IBNibRef nib_ = nullptr;
  WindowRef window_ = nullptr;
  EventHandlerRef handler_ = nullptr;
  GtkWidget* bar_ = nullptr;
};

TEST_F(GtkMenuBar, DrawsTheNibsMenusWithTheStatesTheyHaveAsTheyOpen) {
  EXPECT_THAT(Texts(bar_), ElementsAre("App", "Edit"));
  // Changed after the bar was drawn: the menu shows it when it opens.
  DisableMenuCommand(nullptr, 'COPY');
  EnableMenuCommand(nullptr, 'PAST');
  GtkWidget* edit = ItemNamed(bar_, "Edit");
  ASSERT_TRUE(ClickUntil(edit, [] { return true; }));
  GtkWidget* menu = OpenedMenu(edit);
  ASSERT_NE(menu, nullptr);
  using Row = tb::test::ShownRow;
  EXPECT_THAT(screentest::ShownRowsOf(menu), ElementsAre(Row{"Copy", false}, Row{"Paste", true},
                                                         Row{.text = "More", .submenu = true}));
  guint key = 0;
  GdkModifierType mods = GdkModifierType(0);
  gtk_accel_label_get_accel(GTK_ACCEL_LABEL(screentest::LabelOf(ItemNamed(menu, "Paste"))), &key,
                            &mods);
  EXPECT_EQ(key, guint(GDK_KEY_v));
  EXPECT_EQ(mods, GDK_CONTROL_MASK);

  // Pointing at the submenu's item opens it; choosing its item reaches the application.
  GtkWidget* more = ItemNamed(menu, "More");
  int x = 0, y = 0;
  ASSERT_TRUE(screentest::CenterOf(more, &x, &y));
  screentest::MoveTo(x, y);
  GtkWidget* submenu = OpenedMenu(more);
  ASSERT_THAT(Texts(submenu), ElementsAre("Deep"));
  EXPECT_TRUE(ClickUntil(ItemNamed(submenu, "Deep"), [] { return !gCommands.empty(); }));
  EXPECT_THAT(gCommands, ElementsAre('DEEP'));

  // A whole menu disabled dims its title.
  MenuRef editMenu = nullptr;
  MenuItemIndex copy = 0;
  ASSERT_EQ(GetIndMenuItemWithCommandID(nullptr, 'COPY', 1, &editMenu, &copy), noErr);
  DisableMenuItem(editMenu, 0);
  EXPECT_TRUE(screentest::PumpUntil([&] { return !gtk_widget_get_sensitive(edit); }));
  EXPECT_TRUE(gtk_widget_get_sensitive(ItemNamed(bar_, "App")));
}

TEST_F(GtkMenuBar, CtrlOrSuperWithAKeyEquivalentChoosesAnEnabledItem) {
  int x = 0, y = 0;
  ASSERT_TRUE(screentest::CenterOf(driver_->WindowWidget(window_), &x, &y));
  screentest::MoveTo(x, y);  // the window under the pointer takes the keys
  // Paste is disabled: its key does nothing. Deep lies in a submenu.
  for (const char* keys : {"ctrl+c", "super+d", "ctrl+v", "ctrl+shift+q"})
    ASSERT_TRUE(screentest::RunTool({"xdotool", "key", keys})) << keys;
  screentest::PumpUntil([] { return gCommands.size() >= 3; });
  screentest::PumpUntil([] { return false; }, 0.2);
  EXPECT_THAT(gCommands, ElementsAre('COPY', 'DEEP', 'QUIT'));
}

TEST_F(GtkMenuBar, ANewMenuBarReplacesTheDrawnOne) {
  ASSERT_EQ(SetMenuBarFromNib(nib_, CFSTR("Other")), noErr);
  EXPECT_THAT(Texts(bar_), ElementsAre("Tools"));
}

}  // namespace
