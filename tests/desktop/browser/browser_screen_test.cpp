// The browser and the GTK driver on a real X server: a right-click opens the contextual menu,
// pointing fills the plug-in's submenus level by level, choosing a file sends the Finder's
// open request; a window with a toolbar and every control kind is drawn and takes clicks.
#include <gtest/gtest.h>

#include <CFBundle.h>
#include <Controls.h>
#include <HIToolbar.h>
#include <HostProcesses.h>
#include <HostStrings.h>
#include <IBCarbonRuntime.h>
#include <IconServices.h>
#include <MacErrors.h>
#include <MacWindows.h>
#include <ScreenDriver.h>

#include <algorithm>
#include <memory>

#include "desktop/browser/browser.h"
#include "desktop/cmm/menu_tracking.h"
#include "desktop/finder_service/finder.h"
#include "tests/support/nib_bundle.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/screen_menus.h"

namespace {

namespace fs = std::filesystem;

using screentest::ItemNamed;
using screentest::Texts;

// Runs each test on a started screen with the GTK driver installed as the screen driver, and skips
// the test when no screen can be started; TearDown undoes these steps in reverse order.
class ScreenTest : public tb::test::PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    std::string why = screen_.Start();
    // Start returns an empty string on success and the reason otherwise.
    if (!why.empty()) GTEST_SKIP() << "no screen for GTK: " << why;
    tb::drivers::SetScreenDriver(driver_.get());
  }
  void TearDown() override {
    // The driver is unhooked before it is destroyed, so no screen call reaches a freed driver.
    tb::drivers::SetScreenDriver(nullptr);
    driver_.reset();
    screen_.Stop();
    PluginFixture::TearDown();
  }

  screentest::Screen screen_;
  std::unique_ptr<tb::drivers::gtk::Driver> driver_ = std::make_unique<tb::drivers::gtk::Driver>();
};

TEST_F(ScreenTest, RightClickOpensTheMenuPointingFillsItChoosingOpens) {
  // The tree is Tree/Alpha/Inner/deep.txt, Tree/Alpha/a-note.txt and Tree/zeta.txt.
  fs::path tree = disk() / "Users" / "Shared" / "Tree";
  fs::create_directories(tree / "Alpha" / "Inner");
  tb::test::WriteText(tree / "Alpha" / "Inner" / "deep.txt", "deep");
  tb::test::WriteText(tree / "Alpha" / "a-note.txt", "note");
  tb::test::WriteText(tree / "zeta.txt", "z");

  // This process is the Finder the plug-in's requests go to, as the desktop is.
  ASSERT_EQ(tb::processes::RegisterCurrentProcess('FNDR', 'MACS', "Finder", {}, 0), noErr);
  // The journal starts empty so that only this test's requests are searched, and the launcher
  // reports every launch as done.
  desktop::finder::ClearJournal();
  desktop::finder::SetCallbacks(
      {.launcher = [](const desktop::finder::LaunchRequest&) { return true; }});
  ASSERT_EQ(desktop::finder::InstallHandlers(), noErr);
  desktop::cmm::ContextualMenuHost host;
  host.LoadPlugins();
  // Exactly one plug-in must load: the one whose item the menu is expected to hold.
  ASSERT_EQ(host.plugins().size(), 1u);
  desktop::cmm::MenuTracking tracking(host);
  desktop::browser::Browser browser(tracking, *driver_);
  bool handedToPlugin = false;
  // Called at the end of each menu; handedToPlugin only feeds the failure message further down.
  driver_->SetMenuDone([&](const tb::drivers::gtk::MenuOutcome& outcome) {
    handedToPlugin |=
        tracking.Finish(outcome.menu, outcome.item, outcome.commandResult).handedToPlugin;
  });

  // The browser lists the folder in catalog order.
  // The browser lists what the File Manager's indexed enumeration gives.
  std::vector<std::string> names;
  // Sorted because only the set of names is checked, not their order; the listing is one level
  // deep, so Alpha's contents are absent.
  for (const auto& entry : desktop::browser::ListFolder(tree.string())) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "zeta.txt"}));

  browser.Open(tree.string());
  // ItemOnScreen fills x and y with the item's screen point.
  int x = 0, y = 0;
  ASSERT_TRUE(
      screentest::PumpUntil([&] { return browser.ItemOnScreen(tree.string(), "Alpha", &x, &y); }));
  // A predicate that is never true makes PumpUntil simply run the loop for 0.5 seconds.
  screentest::PumpUntil([] { return false; }, 0.5);  // let the window settle on screen
  // The point is read again after settling, in case the item moved.
  ASSERT_TRUE(browser.ItemOnScreen(tree.string(), "Alpha", &x, &y));
  // Button 3 is the right mouse button.
  screentest::Click(x, y, 3);
  ASSERT_TRUE(screentest::PumpUntil([&] { return tracking.menu() != nullptr; }))
      << "the right-click opened no contextual menu";
  MenuRef root = tracking.menu();
  GtkWidget* rootMenu = driver_->MenuWidget(root);
  // MenuWidget may give null before the menu exists on screen, hence the check inside the loop.
  ASSERT_TRUE(screentest::PumpUntil([&] { return rootMenu && gtk_widget_get_mapped(rootMenu); }));
  // The plug-in's item is found by its title among the root menu's items.
  GtkWidget* pluginItem = ItemNamed(rootMenu, "Vantorel");
  ASSERT_NE(pluginItem, nullptr) << ::testing::PrintToString(Texts(rootMenu));

  // Pointing at the plug-in's item fills its submenu with the folder's contents.
  GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(pluginItem));
  ASSERT_NE(submenu, nullptr);
  ASSERT_TRUE(screentest::CenterOf(pluginItem, &x, &y));
  screentest::MoveTo(x, y);
  // The submenu is fetched again on each turn, so one attached while the plug-in fills it is still
  // seen; it lists the clicked folder Alpha, so Inner and a-note.txt must appear.
  ASSERT_TRUE(screentest::PumpUntil([&] {
    submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(pluginItem));
    return ItemNamed(submenu, "Inner") && gtk_widget_get_mapped(submenu);
  })) << ::testing::PrintToString(Texts(submenu));
  EXPECT_NE(ItemNamed(submenu, "a-note.txt"), nullptr);

  // Pointing at a folder fills the next level.
  GtkWidget* inner = ItemNamed(submenu, "Inner");
  ASSERT_TRUE(screentest::CenterOf(inner, &x, &y));
  screentest::MoveTo(x, y);
  GtkWidget* innerMenu = nullptr;
  // Inner's submenu comes from one level further down, so it must list deep.txt.
  ASSERT_TRUE(screentest::PumpUntil([&] {
    innerMenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(inner));
    return ItemNamed(innerMenu, "deep.txt") && gtk_widget_get_mapped(innerMenu);
  })) << ::testing::PrintToString(Texts(innerMenu));
  // A short pause so that the screenshot shows both menus drawn.
  screentest::PumpUntil([] { return false; }, 0.3);
  fs::path shot = screentest::Screenshot("menu.png");
  EXPECT_TRUE(fs::exists(shot));

  // Choosing a file: the Finder is asked to open it.
  GtkWidget* deep = ItemNamed(innerMenu, "deep.txt");
  ASSERT_TRUE(screentest::CenterOf(deep, &x, &y));
  // A left click on deep.txt chooses it.
  screentest::Click(x, y, 1);
  // The Finder service journals each open request as "open " followed by the full path.
  std::string expected = "open " + (tree / "Alpha" / "Inner" / "deep.txt").string();
  EXPECT_TRUE(screentest::PumpUntil([&] {
    auto journal = desktop::finder::Journal();
    return std::find(journal.begin(), journal.end(), expected) != journal.end();
  })) << ::testing::PrintToString(desktop::finder::Journal())
      << " handed " << handedToPlugin << " open " << (tracking.menu() != nullptr);
  // The menu ends on the loop's next turn after the choice, however long a loaded machine takes.
  EXPECT_TRUE(screentest::PumpUntil([&] { return tracking.menu() == nullptr; }))
      << "the menu stays open after the choice";
  // Removes the Finder handlers installed above.
  desktop::finder::RemoveHandlers();
}

// One window of 420 by 300 with twelve controls, IDs 1 to 12 under signature 'test', covering
// every control kind; control 12 holds a text longer than its 160 by 50 frame.
constexpr const char* kControlsNib = R"(<?xml version="1.0" encoding="UTF-8"?>
<interface>
  <window name="All" title="Every Control" left="60" top="60" width="420" height="300"
          attributes="close toolbar standard-handler">
    <control kind="checkbox" signature="test" id="1" left="20" top="20" width="160" height="20"
             title="Show icons" command="chk1"/>
    <control kind="radio" signature="test" id="2" left="20" top="48" width="100" height="20"
             title="Small" group="1" value="1"/>
    <control kind="radio" signature="test" id="3" left="130" top="48" width="100" height="20"
             title="Large" group="1"/>
    <control kind="statictext" signature="test" id="4" left="20" top="80" width="80" height="20"
             text="Depth:" style="bold"/>
    <control kind="edittext" signature="test" id="5" left="100" top="76" width="80" height="24"
             text="12"/>
    <control kind="icon" signature="test" id="6" left="260" top="20" width="32" height="32"
             icon-creator="macs" icon-type="fldr"/>
    <control kind="picture" signature="test" id="7" left="310" top="20" width="32" height="32"/>
    <control kind="popup" signature="test" id="8" left="20" top="116" width="160" height="26"
             title="Size"/>
    <control kind="groupbox" signature="test" id="9" left="200" top="110" width="200" height="90"
             title="Group"/>
    <control kind="separator" signature="test" id="10" left="20" top="210" width="380" height="2"/>
    <control kind="push" signature="test" id="11" left="300" top="240" width="100" height="28"
             title="OK" command="ok  "/>
    <control kind="statictext" signature="test" id="12" left="20" top="150" width="160" height="50"
             text="A longer text that wraps inside its frame, whatever its length."/>
  </window>
</interface>
)";

// The toolbar's delegate: two items with labels, one with an icon, a separator between.
OSStatus AnswerToolbar(EventHandlerCallRef, EventRef event, void* data) {
  // The icon arrives as the handler's user data and is shared by every item made.
  auto icon = static_cast<IconRef>(data);
  switch (GetEventKind(event)) {
    case kEventToolbarGetDefaultIdentifiers:
    case kEventToolbarGetAllowedIdentifiers: {
      CFMutableArrayRef array = nullptr;
      if (GetEventParameter(event, kEventParamMutableArray, typeCFMutableArrayRef, nullptr,
                            sizeof array, nullptr, &array) != noErr)
        return eventNotHandledErr;
      // Both questions get the same three identifiers, with the toolbox separator in the middle.
      for (CFStringRef id :
           {CFSTR("com.example.open"), kHIToolbarSeparatorIdentifier, CFSTR("com.example.info")})
        CFArrayAppendValue(array, id);
      return noErr;
    }
    case kEventToolbarCreateItemWithIdentifier: {
      CFStringRef identifier = nullptr;
      if (GetEventParameter(event, kEventParamToolbarItemIdentifier, typeCFStringRef, nullptr,
                            sizeof identifier, nullptr, &identifier) != noErr)
        return eventNotHandledErr;
      std::string name = tb::Utf8FromCFString(identifier);
      HIToolbarItemRef item = nullptr;
      if (HIToolbarItemCreate(identifier, kHIToolbarItemNoAttributes, &item) != noErr)
        return eventNotHandledErr;
      // Any identifier other than the open one gets the Get Info label and the 'info' command.
      bool open = name == "com.example.open";
      CFStringRef label = tb::CFStringFromUtf8(open ? "Open" : "Get Info");
      HIToolbarItemSetLabel(item, label);
      // The label string is released here once it has been set on the item.
      CFRelease(label);
      HIToolbarItemSetIconRef(item, icon);
      HIToolbarItemSetCommandID(item, open ? 'open' : 'info');
      SetEventParameter(event, kEventParamToolbarItem, typeHIToolbarItemRef, sizeof item, &item);
      return noErr;
    }
    default:
      return eventNotHandledErr;
  }
}

TEST_F(ScreenTest, AWindowWithEveryControlIsDrawnAndACheckBoxTakesClicks) {
  // The bundle, under the fixture's root, holds kControlsNib as the nib named "all".
  CFBundleRef cfBundle = tb::test::MakeNibBundle(root() / "Controls.app", "all", kControlsNib);
  ASSERT_NE(cfBundle, nullptr);
  IBNibRef nib = nullptr;
  ASSERT_EQ(CreateNibReferenceWithCFBundle(cfBundle, CFSTR("all"), &nib), noErr);
  WindowRef window = nullptr;
  ASSERT_EQ(CreateWindowFromNib(nib, CFSTR("All"), &window), noErr);
  DisposeNibReference(nib);

  IconRef icon = nullptr;
  // A system icon, so the toolbar items get a picture without bundle resources.
  ASSERT_EQ(GetIconRef(kOnSystemDisk, kSystemIconsCreator, kGenericFolderIcon, &icon), noErr);
  HIToolbarRef toolbar = nullptr;
  ASSERT_EQ(HIToolbarCreate(CFSTR("com.example.toolbar"), 0, &toolbar), noErr);
  const EventTypeSpec questions[] = {{kEventClassToolbar, kEventToolbarGetDefaultIdentifiers},
                                     {kEventClassToolbar, kEventToolbarGetAllowedIdentifiers},
                                     {kEventClassToolbar, kEventToolbarCreateItemWithIdentifier}};
  // The icon becomes the handler's user data, read back in AnswerToolbar.
  ASSERT_EQ(InstallEventHandler(HIObjectGetEventTarget(toolbar), AnswerToolbar, 3, questions, icon,
                                nullptr),
            noErr);
  ASSERT_EQ(SetWindowToolbar(window, toolbar), noErr);
  // The window keeps the toolbar, so the local reference is dropped.
  CFRelease(toolbar);
  // Shown without animation.
  ASSERT_EQ(ShowHideWindowToolbar(window, true, false), noErr);
  ShowWindow(window);

  GtkWidget* shown = driver_->WindowWidget(window);
  ASSERT_NE(shown, nullptr);
  // Waits until GTK has mapped the window before any widget is looked up.
  ASSERT_TRUE(screentest::PumpUntil([&] { return gtk_widget_get_mapped(shown); }));
  ControlRef check = nullptr;
  const ControlID checkID = {'test', 1};
  ASSERT_EQ(GetControlByID(window, &checkID, &check), noErr);
  // Every control ID from 1 to 12 must exist and have a GTK widget.
  for (SInt32 id = 1; id <= 12; ++id) {
    ControlRef control = nullptr;
    const ControlID cid = {'test', id};
    ASSERT_EQ(GetControlByID(window, &cid, &control), noErr);
    EXPECT_NE(driver_->ControlWidget(control), nullptr) << "control " << id << " not drawn";
  }
  screentest::PumpUntil([] { return false; }, 0.5);
  EXPECT_TRUE(fs::exists(screentest::Screenshot("window.png")));
  // Controls keep their frames: a wrapping text neither widens nor lengthens the window.
  ControlRef longText = nullptr;
  const ControlID longTextID = {'test', 12};
  ASSERT_EQ(GetControlByID(window, &longTextID, &longText), noErr);
  GtkWidget* label = driver_->ControlWidget(longText);
  // The label keeps its 160-pixel frame width; 60 allows a little over its 50-pixel frame height.
  EXPECT_EQ(gtk_widget_get_allocated_width(label), 160);
  EXPECT_LE(gtk_widget_get_allocated_height(label), 60);
  GtkAllocation frame;
  // The label's parent spans the window's content, which must still be 420 by 300.
  gtk_widget_get_allocation(gtk_widget_get_parent(label), &frame);
  EXPECT_EQ(frame.width, 420);
  EXPECT_EQ(frame.height, 300);

  // The nib gives the check box no value, so it starts at 0.
  ASSERT_EQ(GetControl32BitValue(check), 0);
  int x = 0, y = 0;
  ASSERT_TRUE(screentest::CenterOf(driver_->ControlWidget(check), &x, &y));
  screentest::Click(x, y, 1);
  // One click sets both the control's value and the GTK toggle.
  EXPECT_TRUE(screentest::PumpUntil([&] { return GetControl32BitValue(check) == 1; }));
  EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(driver_->ControlWidget(check))));
  // A second click at the same point clears it again.
  screentest::Click(x, y, 1);
  EXPECT_TRUE(screentest::PumpUntil([&] { return GetControl32BitValue(check) == 0; }));

  ReleaseIconRef(icon);
  DisposeWindow(window);
  // After disposal the driver must hold no widget for the window.
  EXPECT_EQ(driver_->WindowWidget(window), nullptr);
  // The bundle made by MakeNibBundle is released last.
  CFRelease(cfBundle);
}

}  // namespace
