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
#include "tests/support/info_fixture.h"
#include "tests/support/plugin_bundle.h"
#include "tests/support/plugin_fixture.h"

namespace {

using Bytes = std::array<UInt8, 4>;

// Fixture for the preferences window tests: each test starts with the installed plug-in bundle
// loaded and gPrefs filled by LoadPreferences, so with no file on the temporary disk the record
// holds the defaults.
class PrefsWindow : public tb::test::PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    tb::test::LoadPluginBundle(installedBundle());
    LoadPreferences();
  }
  void TearDown() override {
    // Disposes every window so the next test does not find this test's preferences window still
    // open.
    for (WindowRef window : tb::windows::WindowList()) DisposeWindow(window);
    tb::test::ReleasePluginBundle();
    PluginFixture::TearDown();
  }

  // Controls are looked up by ID in the window named by gPrefsWindow, so a window must have been
  // shown first. A failed lookup is reported with its ID and yields nullptr.
  static ControlRef Control(SInt32 id) {
    ControlID controlID = {'qVRL', id};
    ControlRef control = nullptr;
    EXPECT_EQ(GetControlByID(gPrefsWindow, &controlID, &control), noErr) << id;
    return control;
  }

  // Values of controls 501 to 515.
  static std::vector<SInt16> Values() {
    std::vector<SInt16> values;
    // Control 501 + i lands at index i, which is why RadioButtonStoresItsCountAndClearsTheOthers
    // can drop the first eleven entries to keep only the radio buttons 512 to 515.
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
    // Value-initialised to zeros; these zeros are returned when the file does not exist. They are
    // also returned when the 'pref' 1 record is missing or is not exactly four bytes long.
    Bytes bytes{};
    if (FSMakeFSSpec(vRefNum, dirID, tb::PStr("Vantorel Preferences"), &spec) != noErr) {
      return bytes;
    }
    SInt16 file = FSpOpenResFile(&spec, fsRdPerm);
    EXPECT_EQ(ResError(), noErr);
    UseResFile(file);
    // Get1Resource searches only the file just made current, so another open resource file cannot
    // supply the record.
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
  // The defaults are 0xF9 0x00. Byte 0 has bits 0x80 to 0x08 and 0x01 set, so 501 to 505 and 508
  // show 1. Control 511 shows 1 because byte 1's bit 0x20 is clear and 511 is inverted. Radio
  // button 513 is on because the count field is zero.
  EXPECT_EQ(Values(), (std::vector<SInt16>{1, 1, 1, 1, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0}));
  EXPECT_TRUE(IsWindowToolbarVisible(gPrefsWindow));
  EXPECT_TRUE(IsWindowVisible(gPrefsWindow));
  EXPECT_EQ(FrontWindow(), gPrefsWindow);

  CFStringRef version = nullptr;
  ASSERT_EQ(GetControlData(Control(500), 0, kControlStaticTextCFStringTag, sizeof version, &version,
                           nullptr),
            noErr);
  // Control 500 is static text, read through its CFString tag; the caller must release the string
  // it receives.
  EXPECT_EQ(tb::Utf8FromCFString(version), "Vantorel version 1.5.4");
  CFRelease(version);
}

// The style check boxes name the style their setting draws.
TEST_F(PrefsWindow, StyleCheckBoxesNameTheirStyle) {
  ShowPrefsWindow();
  // The IDs of the check boxes that set a drawing style: 505, 509 and 510.
  const std::pair<SInt32, const char*> styles[] = {
      {505, "in italics"}, {509, "in bold italics"}, {510, "in bold"}};
  for (const auto& [id, style] : styles) {
    CFStringRef title = nullptr;
    CopyControlTitleAsCFString(Control(id), &title);
    ASSERT_NE(title, nullptr) << id;
    EXPECT_THAT(tb::Utf8FromCFString(title), ::testing::EndsWith(style)) << id;
    CFRelease(title);
  }
}

// Every control shows the stored record, in a new window and in one refreshed for it: each case
// stores one setting away from the defaults.
struct StoredCase {
  const char* name;
  Bytes stored;
  std::vector<SInt16> values;  // of controls 501 to 515
  bool toolbarShown;
};

// Reuses the PrefsWindow setup and teardown, with one StoredCase per instance.
class PrefsWindowStored : public PrefsWindow, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(PrefsWindowStored, ControlsShowTheStoredRecord) {
  const StoredCase& c = GetParam();
  const std::vector<UInt8> stored(c.stored.begin(), c.stored.end());
  // The bytes are stored in the file and then loaded, so the window is tested against a record
  // that has passed through the file.
  WritePrefs(stored);
  LoadPreferences();
  ShowPrefsWindow();
  EXPECT_EQ(Values(), c.values) << "new window";
  EXPECT_EQ(IsWindowToolbarVisible(gPrefsWindow), c.toolbarShown);

  // Resetting and showing again updates the window that is already open. The second load and show
  // therefore tests the refresh path, not only a freshly built window.
  ResetPreferences();
  ShowPrefsWindow();
  EXPECT_EQ(Values(), (std::vector<SInt16>{1, 1, 1, 1, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0}));
  LoadPreferences();
  ShowPrefsWindow();
  EXPECT_EQ(Values(), c.values) << "refreshed";
  EXPECT_EQ(IsWindowToolbarVisible(gPrefsWindow), c.toolbarShown);
}

// Each case clears or sets one bit away from 0xF9 0x00. "Commands" stores 0x79, which is 0xF9
// without 0x80, so only control 501 drops to 0. The count cases put 0x10, 0x08 or 0x18 in byte 1
// and move the radio button to 512, 514 or 515. "ToolbarHidden" sets 0x04, which changes no
// control but hides the toolbar.
INSTANTIATE_TEST_SUITE_P(
    Settings, PrefsWindowStored,
    ::testing::Values(
        StoredCase{
            "Commands", {0x79, 0x00, 0, 0}, {0, 1, 1, 1, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0}, true},
        StoredCase{
            "Contents", {0xB9, 0x00, 0, 0}, {1, 0, 1, 1, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0}, true},
        StoredCase{
            "Submenus", {0xD9, 0x00, 0, 0}, {1, 1, 0, 1, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0}, true},
        StoredCase{
            "Resolve", {0xE9, 0x00, 0, 0}, {1, 1, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0}, true},
        StoredCase{
            "Italics", {0xF1, 0x00, 0, 0}, {1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0}, true},
        StoredCase{
            "Invisibles", {0xFD, 0x00, 0, 0}, {1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0}, true},
        StoredCase{
            "Packages", {0xFB, 0x00, 0, 0}, {1, 1, 1, 1, 1, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}, true},
        StoredCase{
            "Icons", {0xF8, 0x00, 0, 0}, {1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0}, true},
        StoredCase{
            "Symlinks", {0xF9, 0x80, 0, 0}, {1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 1, 0, 1, 0, 0}, true},
        StoredCase{"Applications",
                   {0xF9, 0x40, 0, 0},
                   {1, 1, 1, 1, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0},
                   true},
        StoredCase{"RecentsHidden",
                   {0xF9, 0x20, 0, 0},
                   {1, 1, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0},
                   true},
        StoredCase{"Five", {0xF9, 0x10, 0, 0}, {1, 1, 1, 1, 1, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0}, true},
        StoredCase{
            "Fifteen", {0xF9, 0x08, 0, 0}, {1, 1, 1, 1, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0}, true},
        StoredCase{
            "Twenty", {0xF9, 0x18, 0, 0}, {1, 1, 1, 1, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1}, true},
        StoredCase{"ToolbarHidden",
                   {0xF9, 0x04, 0, 0},
                   {1, 1, 1, 1, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0},
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// Each check box flips its own bit and saves; 511 shows "Recent Items hidden" inverted.
TEST_F(PrefsWindow, CheckBoxesFlipTheirBitAndSave) {
  struct Case {
    SInt32 id;
    int byte;
    UInt8 bit;
  };
  // Check box to byte and bit: 501 to 508 take byte 0 from 0x80 down to 0x01, and 509 to 511 take
  // byte 1's bits 0x80, 0x40 and 0x20.
  const Case cases[] = {{501, 0, 0x80}, {502, 0, 0x40}, {503, 0, 0x20}, {504, 0, 0x10},
                        {505, 0, 0x08}, {506, 0, 0x04}, {507, 0, 0x02}, {508, 0, 0x01},
                        {509, 1, 0x80}, {510, 1, 0x40}, {511, 1, 0x20}};
  ShowPrefsWindow();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Bytes before = Stored();
    UInt8 was = gPrefs[c.byte] & c.bit;
    SInt16 shown = GetControlValue(Control(c.id));
    // For 511 a set bit shows as 0; every other check box shows its bit directly.
    EXPECT_EQ(shown, c.id == 511 ? (was ? 0 : 1) : (was ? 1 : 0));
    Click(c.id);
    Bytes after = Stored();
    Bytes expected = before;
    // The first click happens before any file exists. Its base is therefore the defaults
    // LoadPreferences filled in: clicking 501 should store 0x79 0x00 0x00 0x00.
    if (before == Bytes{}) expected = {0xF9, 0, 0, 0};  // no file yet: the defaults
    // The cases run in order in one window, so each expected record builds on the save made by the
    // click before it.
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
  // The count field is read as 0x00 for 513, 0x10 for 512, 0x08 for 514 and 0x18 for 515. The
  // order starts away from 513, which the loaded record selects, so every click changes the field.
  const Case cases[] = {{515, 0x18}, {512, 0x10}, {514, 0x08}, {513, 0x00}};
  // The other bits of byte 1 and bytes 2 and 3 are non-zero so the test can show that a radio
  // click rewrites only the count field.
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
    // c.id - 512 is the button's index among the four radio buttons that remain after the erase.
    expected[c.id - 512] = 1;
    EXPECT_EQ(radios, expected);
  }
}

TEST_F(PrefsWindow, DefaultsResetsEverySettingAndClearKeepsThem) {
  // Every byte-0 setting is off, and byte 1 sets 0x80, 0x40, 0x20 and count 0x18, so a reset to
  // the defaults changes every setting.
  WritePrefs({0x00, 0xF8, 0x00, 0x00});
  LoadPreferences();
  ShowPrefsWindow();
  // Toolbar positions count separators: 0 is Defaults and 2 is Clear. Clear must leave the stored
  // record as it was.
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
    // Shown anew in each case, because a case that closes the window leaves nothing for the next
    // key press.
    ShowPrefsWindow();
    WindowRef window = gPrefsWindow;
    tb::windows::PressKey(window, c.key, c.modifiers);
    // The window must be disposed, not merely hidden, and gPrefsWindowOpen must follow it.
    EXPECT_EQ(IsValidWindowPtr(window), !c.closes);
    EXPECT_EQ(gPrefsWindowOpen, !c.closes);
  }
}

// The Clear and Home Page toolbar items through the window, with a Finder that records what
// it is asked: each does its own thing and nothing of the other's.
class PrefsToolbarCommands : public tb::test::InfoFixture {
 protected:
  void SetUp() override {
    InfoFixture::SetUp();
    tb::test::LoadPluginBundle(installedBundle());
    LoadPreferences();
  }
  void TearDown() override {
    for (WindowRef window : tb::windows::WindowList()) DisposeWindow(window);
    tb::test::ReleasePluginBundle();
    InfoFixture::TearDown();
  }
  // The recents file's length; -1 when there is none.
  static long RecentsLength() {
    SInt16 vRefNum;
    SInt32 dirID;
    FindFolder(kOnSystemDisk, kPreferencesFolderType, kDontCreateFolder, &vRefNum, &dirID);
    FSSpec spec;
    if (FSMakeFSSpec(vRefNum, dirID, tb::PStr("Vantorel Recents"), &spec) != noErr) return -1;
    SInt16 fork = 0;
    if (FSpOpenDF(&spec, fsRdPerm, &fork) != noErr) return -1;
    long length = -1;
    // A recents file that exists but is empty gives 0, which is distinct from the -1 returned when
    // there is no file.
    GetEOF(fork, &length);
    FSClose(fork);
    return length;
  }
  // The same counting is used by DefaultsResetsEverySettingAndClearKeepsThem, which clicks
  // position 2 for Clear.
  static constexpr size_t kClear = 2, kHomePage = 4;  // toolbar positions, separators counted
};

TEST_F(PrefsToolbarCommands, ClearEmptiesTheRecentsAndHomePageOpensTheLink) {
  FSSpec doc = MakeFile("doc.txt", "text");
  ASSERT_EQ(AddRecentItem(&doc), noErr);
  ASSERT_GT(RecentsLength(), 0);
  WritePrefs({0x00, 0xF8, 0x00, 0x00});
  LoadPreferences();
  ShowPrefsWindow();
  // Called here so that later checks see only the requests made by the toolbar clicks.
  Requests();

  ASSERT_EQ(tb::windows::ClickToolbarItem(gPrefsWindow, kClear), noErr);
  EXPECT_EQ(RecentsLength(), 0);
  EXPECT_EQ((Bytes{gPrefs[0], gPrefs[1], gPrefs[2], gPrefs[3]}), (Bytes{0x00, 0xF8, 0x00, 0x00}));
  EXPECT_THAT(Requests(), ::testing::IsEmpty());

  ASSERT_EQ(AddRecentItem(&doc), noErr);
  // Taken after an item is added again, so the Home Page click is shown to leave a non-empty
  // recents file untouched.
  long recents = RecentsLength();
  ASSERT_EQ(tb::windows::ClickToolbarItem(gPrefsWindow, kHomePage), noErr);
  EXPECT_EQ(RecentsLength(), recents);
  EXPECT_THAT(Requests(), ::testing::ElementsAre("aevt/odoc Vantorel Homepage"));
}

// The toolbar button hides the toolbar and remembers it; the next window starts that way.
TEST_F(PrefsWindow, ToolbarButtonIsRememberedAcrossWindows) {
  ShowPrefsWindow();
  ASSERT_EQ(tb::windows::ClickToolbarButton(gPrefsWindow), noErr);
  EXPECT_FALSE(IsWindowToolbarVisible(gPrefsWindow));
  EXPECT_EQ(Stored()[1] & kPrefPrefsToolbarHidden, kPrefPrefsToolbarHidden);

  ASSERT_EQ(tb::windows::ClickCloseBox(gPrefsWindow), noErr);
  EXPECT_FALSE(gPrefsWindowOpen);
  // Reloaded from the file, so the hidden toolbar of the next window comes from the saved bit and
  // not from what remains in memory.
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
  // gPrefs is changed without saving. Clearing byte 0 clears 0x80, so control 501 showing 0 proves
  // that the refresh reads gPrefs.
  gPrefs[kPrefsMenuByte] = 0;
  ShowPrefsWindow();
  EXPECT_EQ(gPrefsWindow, first);
  EXPECT_EQ(tb::windows::WindowList().size(), 1u);
  EXPECT_EQ(GetControlValue(Control(501)), 0);
}

}  // namespace
