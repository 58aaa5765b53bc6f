// The preferences window: its controls follow gPrefs, each click changes and saves one setting,
// the toolbar restores defaults and empties the recent items, Command-W closes the window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <CFURL.h>
#include <Controls.h>
#include <DriverInput.h>
#include <HostStrings.h>
#include <MacErrors.h>
#include <PascalStrings.h>
#include <Resources.h>
#include <WindowInput.h>
#include <WindowView.h>

#include <array>
#include <cstring>
#include <vector>

#include "plugin/entry/menu_cycle.h"
#include "plugin/menu/recent_items.h"
#include "plugin/prefs/preferences.h"
#include "plugin/prefs/prefs_window.h"
#include "tests/support/plugin_bundle.h"
#include "tests/support/plugin_fixture.h"

namespace {

using Bytes = std::array<UInt8, 4>;

class PrefsWindow : public tb::test::PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    tb::test::LoadPluginBundle(installedBundle());
    LoadPreferences();
  }
  void TearDown() override {
    for (WindowRef window : tb::windows::WindowList()) DisposeWindow(window);
    tb::test::ReleasePluginBundle();
    PluginFixture::TearDown();
  }

  static ControlRef Control(SInt32 id) {
    ControlID controlID = {'qVRL', id};
    ControlRef control = nullptr;
    EXPECT_EQ(GetControlByID(gPrefsWindow, &controlID, &control), noErr) << id;
    return control;
  }

  // Values of controls 501 to 515.
  static std::vector<SInt16> Values() {
    std::vector<SInt16> values;
    for (SInt32 id = 501; id <= 515; ++id) values.push_back(GetControlValue(Control(id)));
    return values;
  }

  // The record as the preferences file holds it, read through the Resource Manager; all zero
  // when there is no file yet.
  static Bytes Stored() {
    SInt16 vRefNum;
    SInt32 dirID;
    FindFolder(kOnSystemDisk, kPreferencesFolderType, kDontCreateFolder, &vRefNum, &dirID);
    FSSpec spec;
    Bytes bytes{};
    if (FSMakeFSSpec(vRefNum, dirID, tb::PStr("Vantorel Preferences"), &spec) != noErr) {
      return bytes;
    }
    SInt16 file = FSpOpenResFile(&spec, fsRdPerm);
    EXPECT_EQ(ResError(), noErr);
    UseResFile(file);
    Handle h = Get1Resource('pref', 1);
    EXPECT_NE(h, nullptr);
    if (h && GetHandleSize(h) == 4) std::memcpy(bytes.data(), *h, 4);
    CloseResFile(file);
    return bytes;
  }

  static void Click(SInt32 id) { EXPECT_EQ(tb::windows::ClickControl(Control(id)), noErr) << id; }
};

TEST_F(PrefsWindow, ShowsTheDefaultsWithoutAFile) {
  ShowPrefsWindow();
  ASSERT_TRUE(gPrefsWindowOpen);
  EXPECT_EQ(Values(), (std::vector<SInt16>{1, 1, 1, 1, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0}));
  EXPECT_TRUE(IsWindowToolbarVisible(gPrefsWindow));
  EXPECT_TRUE(IsWindowVisible(gPrefsWindow));
  EXPECT_EQ(FrontWindow(), gPrefsWindow);

  CFStringRef version = nullptr;
  ASSERT_EQ(GetControlData(Control(500), 0, kControlStaticTextCFStringTag, sizeof version, &version,
                           nullptr),
            noErr);
  EXPECT_EQ(tb::Utf8FromCFString(version), "Vantorel version 1.5.4");
  CFRelease(version);
}

// Each check box flips its own bit and saves; 511 shows "Recent Items hidden" inverted.
TEST_F(PrefsWindow, CheckBoxesFlipTheirBitAndSave) {
  struct Case {
    SInt32 id;
    int byte;
    UInt8 bit;
  };
  const Case cases[] = {{501, 0, 0x80}, {502, 0, 0x40}, {503, 0, 0x20}, {504, 0, 0x10},
                        {505, 0, 0x08}, {506, 0, 0x04}, {507, 0, 0x02}, {508, 0, 0x01},
                        {509, 1, 0x80}, {510, 1, 0x40}, {511, 1, 0x20}};
  ShowPrefsWindow();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Bytes before = Stored();
    UInt8 was = gPrefs[c.byte] & c.bit;
    SInt16 shown = GetControlValue(Control(c.id));
    EXPECT_EQ(shown, c.id == 511 ? (was ? 0 : 1) : (was ? 1 : 0));
    Click(c.id);
    Bytes after = Stored();
    Bytes expected = before;
    if (before == Bytes{}) expected = {0xF9, 0, 0, 0};  // no file yet: the defaults
    expected[c.byte] ^= c.bit;
    EXPECT_EQ(after, expected);
    EXPECT_EQ(GetControlValue(Control(c.id)), shown ? 0 : 1);
  }
}

TEST_F(PrefsWindow, RadioButtonStoresItsCountAndClearsTheOthers) {
  struct Case {
    SInt32 id;
    UInt8 field;
  };
  const Case cases[] = {{515, 0x18}, {512, 0x10}, {514, 0x08}, {513, 0x00}};
  WritePrefs({0xF9, 0x01 | kPrefInfoToolbarHidden, 0x12, 0x34});
  LoadPreferences();
  ShowPrefsWindow();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Click(c.id);
    Bytes stored = Stored();
    EXPECT_EQ(stored[1] & kPrefRecentCountMask, c.field);
    EXPECT_EQ(stored[1] & ~kPrefRecentCountMask, 0x01 | kPrefInfoToolbarHidden);
    EXPECT_EQ(stored[2], 0x12);
    EXPECT_EQ(stored[3], 0x34);
    std::vector<SInt16> radios = Values();
    radios.erase(radios.begin(), radios.begin() + 11);
    std::vector<SInt16> expected(4, 0);
    expected[c.id - 512] = 1;
    EXPECT_EQ(radios, expected);
  }
}

TEST_F(PrefsWindow, DefaultsResetsEverySettingAndClearKeepsThem) {
  WritePrefs({0x00, 0xF8, 0x00, 0x00});
  LoadPreferences();
  ShowPrefsWindow();
  ASSERT_EQ(tb::windows::ClickToolbarItem(gPrefsWindow, 2), noErr);  // Clear
  EXPECT_EQ(Stored(), (Bytes{0x00, 0xF8, 0x00, 0x00}));
  ASSERT_EQ(tb::windows::ClickToolbarItem(gPrefsWindow, 0), noErr);  // Defaults
  EXPECT_EQ(Stored(), (Bytes{0xF9, 0x00, 0x00, 0x00}));
  EXPECT_EQ(Values(), (std::vector<SInt16>{1, 1, 1, 1, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0}));
}

TEST_F(PrefsWindow, OnlyCommandWAloneCloses) {
  struct Case {
    UInt16 key;
    UInt32 modifiers;
    bool closes;
  };
  const Case cases[] = {
      {'w', 0, false}, {'w', cmdKey | shiftKey, false}, {'W', cmdKey, false}, {'w', cmdKey, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, static_cast<char>(c.key)) + " " + std::to_string(c.modifiers));
    ShowPrefsWindow();
    WindowRef window = gPrefsWindow;
    tb::windows::PressKey(window, c.key, c.modifiers);
    EXPECT_EQ(IsValidWindowPtr(window), !c.closes);
    EXPECT_EQ(gPrefsWindowOpen, !c.closes);
  }
}

// The toolbar button hides the toolbar and remembers it; the next window starts that way.
TEST_F(PrefsWindow, ToolbarButtonIsRememberedAcrossWindows) {
  ShowPrefsWindow();
  ASSERT_EQ(tb::windows::ClickToolbarButton(gPrefsWindow), noErr);
  EXPECT_FALSE(IsWindowToolbarVisible(gPrefsWindow));
  EXPECT_EQ(Stored()[1] & kPrefPrefsToolbarHidden, kPrefPrefsToolbarHidden);

  ASSERT_EQ(tb::windows::ClickCloseBox(gPrefsWindow), noErr);
  EXPECT_FALSE(gPrefsWindowOpen);
  LoadPreferences();
  ShowPrefsWindow();
  EXPECT_FALSE(IsWindowToolbarVisible(gPrefsWindow));
  ASSERT_EQ(tb::windows::ClickToolbarButton(gPrefsWindow), noErr);
  EXPECT_TRUE(IsWindowToolbarVisible(gPrefsWindow));
  EXPECT_EQ(Stored()[1] & kPrefPrefsToolbarHidden, 0);
}

// Showing again refreshes the open window instead of making a second one.
TEST_F(PrefsWindow, ShowingAgainReusesTheWindow) {
  ShowPrefsWindow();
  WindowRef first = gPrefsWindow;
  gPrefs[kPrefsMenuByte] = 0;
  ShowPrefsWindow();
  EXPECT_EQ(gPrefsWindow, first);
  EXPECT_EQ(tb::windows::WindowList().size(), 1u);
  EXPECT_EQ(GetControlValue(Control(501)), 0);
}

}  // namespace
