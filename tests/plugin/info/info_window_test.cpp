// The item-information window: filled from the disk, fields applied together and restored to
// the values of the menu-time opening, check boxes toggling the item's attributes, toolbar and
// launcher commands, Command-W, and the toolbar's remembered visibility.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <CFURL.h>
#include <Controls.h>
#include <DriverInput.h>
#include <HostApplications.h>
#include <HostItems.h>
#include <HostStrings.h>
#include <IconServices.h>
#include <IconView.h>
#include <LaunchServices.h>
#include <MacErrors.h>
#include <PascalStrings.h>
#include <WindowInput.h>
#include <WindowView.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "plugin/entry/menu_cycle.h"
#include "plugin/info/info_window.h"
#include "plugin/prefs/preferences.h"
#include "tests/support/info_fixture.h"
#include "tests/support/plugin_bundle.h"

namespace {

using tb::test::FSSpecNameOf;

class InfoWindow : public tb::test::InfoFixture {
 protected:
  void SetUp() override {
    InfoFixture::SetUp();
    tb::test::LoadPluginBundle(installedBundle());
    LoadPreferences();
    doc_ = MakeFile("Users/Shared/Work/report.txt", "figures");
    FInfo info;
    FSpGetFInfo(&doc_, &info);
    info.fdType = 'TEXT';
    info.fdCreator = 'ttxt';
    FSpSetFInfo(&doc_, &info);
  }
  void TearDown() override {
    for (WindowRef window : tb::windows::WindowList()) DisposeWindow(window);
    tb::events::SetCurrentKeyModifiers(0);
    tb::test::ReleasePluginBundle();
    InfoFixture::TearDown();
  }

  static void OpenFromMenu(const FSSpec& item) {
    gInfoFromMenu = true;
    ShowInfoWindow(&item);
    gInfoFromMenu = false;
  }
  static ControlRef Control(SInt32 id) {
    ControlID controlID = {'qVRL', id};
    ControlRef control = nullptr;
    EXPECT_EQ(GetControlByID(gInfoWindow, &controlID, &control), noErr) << id;
    return control;
  }
  static std::string Text(SInt32 id) {
    CFStringRef text = nullptr;
    GetControlData(Control(id), 0, kControlEditTextCFStringTag, sizeof text, &text, nullptr);
    std::string utf8 = tb::Utf8FromCFString(text);
    if (text) CFRelease(text);
    return utf8;
  }
  static void Type(SInt32 id, const std::u16string& text) {
    ASSERT_EQ(tb::windows::TypeIntoControl(Control(id), text), noErr) << id;
  }
  static void Command(UInt32 command) {
    HICommand hi{};
    hi.commandID = command;
    EventRef event = nullptr;
    CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, 0, 0, &event);
    SetEventParameter(event, kEventParamDirectObject, typeHICommand, sizeof hi, &hi);
    EXPECT_EQ(SendEventToEventTarget(event, GetWindowEventTarget(gInfoWindow)), noErr);
    ReleaseEvent(event);
  }
  static OSType Type(const FSSpec& item) { return CatInfo(item).hFileInfo.ioFlFndrInfo.fdType; }
  static OSType Creator(const FSSpec& item) {
    return CatInfo(item).hFileInfo.ioFlFndrInfo.fdCreator;
  }
  FSSpec Renamed(const std::string& name) { return SpecOf(disk() / "Users/Shared/Work" / name); }
  // The launcher's "Applications" submenu as pointing at it fills it, and that item's index in
  // the launcher (0 and nullptr when it is not there).
  static MenuRef ApplicationsSubmenu(MenuItemIndex* folder) {
    *folder = 0;
    MenuRef popup = GetControlPopupMenuHandle(Control(509));
    if (!popup || !(*folder = ItemTitled(popup, "Applications"))) return nullptr;
    MenuRef reached = nullptr;
    const MenuItemIndex toFolder[] = {*folder};
    if (tb::windows::TrackPopupMenu(Control(509), toFolder, false, &reached) != noErr)
      return nullptr;
    return reached;
  }
  // The first item of `menu` whose text starts with `text` (or is it, with `whole`); 0 for none.
  static MenuItemIndex ItemTitled(MenuRef menu, const std::string& text, bool whole = true) {
    for (MenuItemIndex i = 1; i <= CountMenuItems(menu); ++i) {
      CFStringRef title = nullptr;
      CopyMenuItemTextAsCFString(menu, i, &title);
      std::string utf8 = tb::Utf8FromCFString(title);
      if (title) CFRelease(title);
      if (whole ? utf8 == text : utf8.starts_with(text)) return i;
    }
    return 0;
  }

  FSSpec doc_;
};

struct FillCase {
  const char* name;
  const char* path;  // under Users/Shared/Work; a trailing '/' makes a folder
  bool aliasToFolder;
  std::string type, creator;
  bool fileControlsActive;
};

class InfoWindowFill : public InfoWindow, public ::testing::WithParamInterface<FillCase> {};

TEST_P(InfoWindowFill, ShowsWhatTheDiskHolds) {
  const FillCase& c = GetParam();
  FSSpec item;
  std::string path = std::string("Users/Shared/Work/") + c.path;
  if (c.aliasToFolder) {
    FSSpec folder = MakeFolder("Users/Shared/Work/Target");
    FSSpec work = SpecOf(disk() / "Users/Shared/Work");
    Str255 leaf;
    tb::SetPascal(leaf, sizeof leaf, c.path);
    ASSERT_EQ(FSMakeFSSpec(work.vRefNum, CatInfo(work).dirInfo.ioDrDirID, leaf, &item), fnfErr);
    ASSERT_EQ(tb::aliases::MakeAliasFile(folder, item), noErr);
  } else if (path.ends_with("/")) {
    item = MakeFolder(path.substr(0, path.size() - 1));
  } else {
    item = path == "Users/Shared/Work/report.txt" ? doc_ : MakeFile(path);
  }
  OpenFromMenu(item);
  ASSERT_TRUE(gInfoWindowLoaded);
  EXPECT_EQ(Text(500),
            std::filesystem::path(path.ends_with("/") ? path.substr(0, path.size() - 1) : path)
                .filename()
                .string());
  char type[4], creator[4];
  Size typeSize = 0, creatorSize = 0;
  GetControlData(Control(502), 0, kControlEditTextTextTag, 4, type, &typeSize);
  GetControlData(Control(503), 0, kControlEditTextTextTag, 4, creator, &creatorSize);
  EXPECT_EQ(std::string(type, std::min<Size>(typeSize, 4)), c.type);
  EXPECT_EQ(std::string(creator, std::min<Size>(creatorSize, 4)), c.creator);
  // The fields' OK and Cancel buttons (520 to 523) go with them.
  for (SInt32 id : {502, 503, 505, 507, 520, 521, 522, 523}) {
    EXPECT_EQ(IsControlActive(Control(id)), c.fileControlsActive) << id;
  }
  for (SInt32 id : {504, 506, 508}) EXPECT_TRUE(IsControlActive(Control(id))) << id;
  EXPECT_FALSE(Text(501).empty());  // the kind
}

INSTANTIATE_TEST_SUITE_P(
    Items, InfoWindowFill,
    ::testing::Values(FillCase{"PlainFile", "report.txt", false, "TEXT", "ttxt", true},
                      FillCase{"Folder", "Folder/", false, "", "", false},
                      FillCase{"Package", "Tool.app/", false, "", "", false},
                      FillCase{"AliasToAFolder", "Target alias", true, "fdrp", "MACS", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Every check box shows the item's own state, in a new window and in one refilled for it: each
// case sets one attribute away from a plain file's.
enum class Attribute { none, extensionHidden, locked, invisible, aliasFlag, customIcon };

struct StateCase {
  const char* name;
  Attribute attribute;
  std::vector<SInt16> values;  // of check boxes 504 to 508
  bool folder = false;         // the item is a folder with an extension, not a file
};

class InfoWindowState : public InfoWindow, public ::testing::WithParamInterface<StateCase> {
 protected:
  void Give(const FSSpec& item, Attribute attribute) {
    FSRef ref;
    ASSERT_EQ(FSpMakeFSRef(&item, &ref), noErr);
    switch (attribute) {
      case Attribute::none:
        break;
      case Attribute::extensionHidden:
        ASSERT_EQ(LSSetExtensionHiddenForRef(&ref, true), noErr);
        break;
      case Attribute::locked:
        ASSERT_EQ(FSpSetFLock(&item), noErr);
        break;
      case Attribute::invisible:
        SetFlags(item, kIsInvisible);
        break;
      case Attribute::aliasFlag:
        SetFlags(item, kIsAlias);
        break;
      case Attribute::customIcon:
        SetFlags(item, kHasCustomIcon);
        break;
    }
  }
  static std::vector<SInt16> Boxes() {
    std::vector<SInt16> values;
    for (SInt32 id = 504; id <= 508; ++id) values.push_back(GetControlValue(Control(id)));
    return values;
  }
};

TEST_P(InfoWindowState, CheckBoxesShowTheItemsOwnState) {
  FSSpec item = GetParam().folder ? MakeFolder("Users/Shared/Work/Summer.photos")
                                  : MakeFile("Users/Shared/Work/state.txt", "text");
  Give(item, GetParam().attribute);
  OpenFromMenu(item);
  EXPECT_EQ(Boxes(), GetParam().values) << "new window";
  OpenFromMenu(doc_);
  EXPECT_EQ(Boxes(), (std::vector<SInt16>{1, 0, 0, 0, 0})) << "refilled for a plain file";
  OpenFromMenu(item);
  EXPECT_EQ(Boxes(), GetParam().values) << "refilled";
  FSpRstFLock(&item);
}

INSTANTIATE_TEST_SUITE_P(
    Attributes, InfoWindowState,
    ::testing::Values(
        StateCase{"Plain", Attribute::none, {1, 0, 0, 0, 0}},
        StateCase{"ExtensionHidden", Attribute::extensionHidden, {0, 0, 0, 0, 0}},
        StateCase{"Locked", Attribute::locked, {1, 1, 0, 0, 0}},
        StateCase{"Invisible", Attribute::invisible, {1, 0, 1, 0, 0}},
        StateCase{"AliasFlag", Attribute::aliasFlag, {1, 0, 0, 1, 0}},
        StateCase{"CustomIcon", Attribute::customIcon, {1, 0, 0, 0, 1}},
        StateCase{"Folder", Attribute::none, {1, 0, 0, 0, 0}, true},
        StateCase{"FolderExtensionHidden", Attribute::extensionHidden, {0, 0, 0, 0, 0}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Return in the name field applies the name, type and creator together and refills.
TEST_F(InfoWindow, ReturnInTheNameFieldAppliesAllThreeFields) {
  OpenFromMenu(doc_);
  Type(500, u"summary.txt");
  Type(503, u"R*ch");
  SetKeyboardFocus(gInfoWindow, Control(500), kControlEditTextPart);
  tb::windows::PressKey(gInfoWindow, 13, 0);  // applied, then passed on
  FSSpec renamed = Renamed("summary.txt");
  EXPECT_TRUE(Exists(renamed));
  EXPECT_EQ(Creator(renamed), static_cast<OSType>('R*ch'));
  EXPECT_EQ(Type(renamed), static_cast<OSType>('TEXT'));
  EXPECT_EQ(FSSpecNameOf(gInfoItem), "summary.txt");
  EXPECT_EQ(Text(500), "summary.txt");
}

// Enter in the type field goes through its key filter: the fields are applied and the key
// never reaches the field. Only the first four characters count; one is padded with blanks.
TEST_F(InfoWindow, EnterInACodeFieldAppliesAndIsBlocked) {
  struct Case {
    std::u16string typed;
    OSType stored;
  };
  const Case cases[] = {{u"ABCDEF", 'ABCD'}, {u"Z", 'Z   '}};
  OpenFromMenu(doc_);
  for (const Case& c : cases) {
    Type(502, c.typed);
    EXPECT_EQ(tb::windows::PressKey(gInfoWindow, 3, 0), noErr);  // blocked by the filter
    EXPECT_EQ(Type(doc_), c.stored);
    char shown[4];
    GetControlData(Control(502), 0, kControlEditTextTextTag, 4, shown, nullptr);
    EXPECT_EQ(std::string(shown, 4),
              std::string({static_cast<char>(c.stored >> 24), static_cast<char>(c.stored >> 16),
                           static_cast<char>(c.stored >> 8), static_cast<char>(c.stored)}));
  }
}

// Cancel restores the values of the menu-time opening, across any number of applied changes.
TEST_F(InfoWindow, CancelRestoresTheValuesOfTheMenuTimeOpening) {
  OpenFromMenu(doc_);
  Type(500, u"first.txt");
  Command('OK_1');
  Type(500, u"second.txt");
  Type(502, u"BINA");
  Command('OK_2');
  FSSpec second = Renamed("second.txt");
  ASSERT_TRUE(Exists(second));
  ASSERT_EQ(Type(second), static_cast<OSType>('BINA'));

  Command('CAN1');
  EXPECT_TRUE(Exists(doc_));
  EXPECT_EQ(FSSpecNameOf(gInfoItem), "report.txt");
  Command('CAN2');
  EXPECT_EQ(Type(doc_), static_cast<OSType>('TEXT'));
  EXPECT_EQ(Text(500), "report.txt");
}

// Showing another item reuses the window; its values are now the ones Cancel restores.
TEST_F(InfoWindow, AnotherItemReusesTheWindowAndItsSavedValues) {
  OpenFromMenu(doc_);
  WindowRef first = gInfoWindow;
  FSSpec other = MakeFile("Users/Shared/Work/other.txt");
  OpenFromMenu(other);
  EXPECT_EQ(gInfoWindow, first);
  EXPECT_EQ(tb::windows::WindowList().size(), 1u);
  Type(500, u"moved.txt");
  Command('OK_1');
  Command('CAN1');
  EXPECT_TRUE(Exists(other));
  EXPECT_TRUE(Exists(doc_));
}

TEST_F(InfoWindow, CheckBoxesToggleTheirAttributeOfTheItemAndRefill) {
  struct Case {
    SInt32 id;
    UInt16 flag;  // 0: the lock
  };
  const Case cases[] = {{505, 0}, {506, 0x4000}, {507, 0x8000}, {508, 0x0400}};
  OpenFromMenu(doc_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_EQ(tb::windows::ClickControl(Control(c.id)), noErr);
    bool on = c.flag ? (FlagsOf(doc_) & c.flag) != 0 : IsLocked(doc_);
    EXPECT_TRUE(on);
    EXPECT_EQ(GetControlValue(Control(c.id)), 1);
    ASSERT_EQ(tb::windows::ClickControl(Control(c.id)), noErr);
    on = c.flag ? (FlagsOf(doc_) & c.flag) != 0 : IsLocked(doc_);
    EXPECT_FALSE(on);
    EXPECT_EQ(GetControlValue(Control(c.id)), 0);
  }
  // The extension box shows "extension shown" and toggles its visibility.
  EXPECT_EQ(GetControlValue(Control(504)), 1);
  ASSERT_EQ(tb::windows::ClickControl(Control(504)), noErr);
  EXPECT_EQ(GetControlValue(Control(504)), 0);
}

// A refused rename refills too: the field shows the item's real name again.
TEST_F(InfoWindow, ARefusedRenameShowsTheNameTheItemKept) {
  MakeFile("Users/Shared/Work/taken.txt");
  OpenFromMenu(doc_);
  Type(500, u"taken.txt");
  Command('OK_1');
  EXPECT_EQ(Text(500), "report.txt");
  EXPECT_TRUE(Exists(doc_));
}

TEST_F(InfoWindow, DeleteRemovesAFolderWithItsContentsAndCloses) {
  FSSpec folder = MakeFolder("Users/Shared/Work/Old");
  MakeFile("Users/Shared/Work/Old/a.txt");
  MakeFile("Users/Shared/Work/Old/Deeper/b.txt");
  OpenFromMenu(folder);
  ASSERT_EQ(tb::windows::ClickToolbarItem(gInfoWindow, 4), noErr);  // Delete
  EXPECT_FALSE(Exists(folder));
  EXPECT_FALSE(gInfoWindowLoaded);
  EXPECT_TRUE(tb::windows::WindowList().empty());
}

TEST_F(InfoWindow, ToolbarOpensAndRevealsThroughTheFinder) {
  OpenFromMenu(doc_);
  Requests();
  ASSERT_EQ(tb::windows::ClickToolbarItem(gInfoWindow, 0), noErr);
  ASSERT_EQ(tb::windows::ClickToolbarItem(gInfoWindow, 1), noErr);
  EXPECT_THAT(Requests(), ::testing::ElementsAre("aevt/odoc report.txt", "misc/mvis report.txt"));
  EXPECT_TRUE(gInfoWindowLoaded);
}

TEST_F(InfoWindow, OnlyCommandWAloneCloses) {
  OpenFromMenu(doc_);
  tb::windows::PressKey(gInfoWindow, 'w', cmdKey | shiftKey);
  EXPECT_TRUE(gInfoWindowLoaded);
  tb::windows::PressKey(gInfoWindow, 'w', 0);
  EXPECT_TRUE(gInfoWindowLoaded);
  tb::windows::PressKey(gInfoWindow, 'w', cmdKey);
  EXPECT_FALSE(gInfoWindowLoaded);
}

TEST_F(InfoWindow, ToolbarVisibilitySurvivesClosing) {
  OpenFromMenu(doc_);
  ASSERT_EQ(tb::windows::ClickToolbarButton(gInfoWindow), noErr);
  EXPECT_FALSE(IsWindowToolbarVisible(gInfoWindow));
  EXPECT_TRUE(gPrefs[kPrefsStyleByte] & kPrefInfoToolbarHidden);
  tb::windows::ClickCloseBox(gInfoWindow);
  EXPECT_FALSE(gInfoWindowLoaded);
  LoadPreferences();
  OpenFromMenu(doc_);
  EXPECT_FALSE(IsWindowToolbarVisible(gInfoWindow));
}

// A file without metadata shows empty code fields, and codes typed into them key by key are
// what Apply stores; applying empty fields keeps the file without codes.
TEST_F(InfoWindow, CodesTypedIntoAFileWithoutCodesAreStored) {
  FSSpec plain = MakeFile("Users/Shared/Work/plain", "bytes");
  OpenFromMenu(plain);
  EXPECT_EQ(Text(502), "");
  EXPECT_EQ(Text(503), "");
  Command('OK_1');
  EXPECT_EQ(Type(plain), 0u);
  EXPECT_EQ(Creator(plain), 0u);

  ASSERT_EQ(tb::windows::ClickControl(Control(502)), noErr);  // the caret, no selection
  for (char c : std::string("TEXT")) tb::windows::PressKey(gInfoWindow, UInt16(c), 0);
  Command('OK_2');
  EXPECT_EQ(Type(plain), static_cast<OSType>('TEXT'));
  EXPECT_EQ(Creator(plain), 0u);
  EXPECT_EQ(Text(502), "TEXT");
}

// The window names its item by folder and name; when another file has taken that name since
// the window was filled, no command acts on it: the window shows the new file instead.
enum class Act { deleteItem, toggleInvisible, rename };

struct ReplacedCase {
  const char* name;
  Act act;
};

class InfoWindowReplacedItem : public InfoWindow,
                               public ::testing::WithParamInterface<ReplacedCase> {};

TEST_P(InfoWindowReplacedItem, NothingIsDoneToTheFileThatNowHasTheName) {
  OpenFromMenu(doc_);
  std::filesystem::path path = disk() / "Users/Shared/Work/report.txt";
  std::filesystem::path newer = disk() / "Users/Shared/Work/report.new";
  tb::test::WriteText(newer, "another program's file");
  std::filesystem::rename(newer, path);  // as an editor saves: a new file under the old name

  switch (GetParam().act) {
    case Act::deleteItem:
      tb::windows::ClickToolbarItem(gInfoWindow, 4);
      break;
    case Act::toggleInvisible:
      tb::windows::ClickControl(Control(506));
      break;
    case Act::rename:
      Type(500, u"renamed.txt");
      tb::windows::PressKey(gInfoWindow, 13, 0);
      break;
  }
  EXPECT_TRUE(std::filesystem::exists(path));
  auto bytes = tb::test::ReadBytes(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "another program's file");
  EXPECT_EQ(FlagsOf(doc_) & kIsInvisible, 0);
  EXPECT_TRUE(gInfoWindowLoaded);
}

const ReplacedCase kReplacedCases[] = {
    {"Delete", Act::deleteItem},
    {"Invisible", Act::toggleInvisible},
    {"Rename", Act::rename},
};

INSTANTIATE_TEST_SUITE_P(Commands, InfoWindowReplacedItem, ::testing::ValuesIn(kReplacedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Launcher folders open one level at a time down to the deepest menu the launcher has: 24
// levels below its own; a folder listed in the deepest one keeps its empty placeholder.
TEST_F(InfoWindow, LauncherFillsTwentyFourFolderLevelsAndNoMore) {
  std::string path = "Applications";
  for (int level = 1; level <= 25; ++level) path += "/L" + std::to_string(level);
  MakeFolder(path);
  OpenFromMenu(doc_);
  MenuRef popup = GetControlPopupMenuHandle(Control(509));
  ASSERT_NE(popup, nullptr);
  MenuItemIndex applications = ItemTitled(popup, "Applications");
  ASSERT_NE(applications, 0);

  std::vector<MenuItemIndex> steps = {applications};
  for (int level = 1; level <= 24; ++level) {
    SCOPED_TRACE(level);
    MenuRef reached = nullptr;
    ASSERT_EQ(tb::windows::TrackPopupMenu(Control(509), steps, false, &reached), noErr);
    ASSERT_NE(reached, nullptr);
    MenuItemIndex next = ItemTitled(reached, "L" + std::to_string(level));  // beside Utilities
    ASSERT_NE(next, 0);
    steps.push_back(next);
  }
  MenuRef below = nullptr;
  ASSERT_EQ(tb::windows::TrackPopupMenu(Control(509), steps, false, &below), noErr);
  ASSERT_NE(below, nullptr);
  EXPECT_EQ(CountMenuItems(below), 0);
}

// A launcher entry opens the item with that application through the Finder and closes the
// window first.
TEST_F(InfoWindow, LauncherOpensTheItemWithTheChosenApplication) {
  MakeFile("Applications/Editor.app/Contents/MacOS/Editor", "#!/bin/sh\n");
  OpenFromMenu(doc_);
  Requests();
  // The application folders come last: find "Applications", then Editor inside it.
  MenuItemIndex folder = 0;
  MenuRef reached = ApplicationsSubmenu(&folder);
  ASSERT_NE(reached, nullptr);
  MenuItemIndex editor = ItemTitled(reached, "Editor", false);
  ASSERT_NE(editor, 0);
  const MenuItemIndex toEditor[] = {folder, editor};
  EXPECT_EQ(tb::windows::TrackPopupMenu(Control(509), toEditor, true, nullptr), noErr);
  EXPECT_FALSE(gInfoWindowLoaded);
  EXPECT_THAT(Requests(), ::testing::ElementsAre("aevt/odoc report.txt"));
}

// The desktop's installed applications are the system disk's applications: one installed by a
// launcher of the test's own is offered by its name and opens the item; a launcher the desktop
// does not show is left out, and a person's own item in the folder is kept.
TEST_F(InfoWindow, LauncherOffersTheDesktopsInstalledApplications) {
  const std::filesystem::path data = root() / "data";
  const std::filesystem::path entry = data / "applications/org.example.Sketch.desktop";
  std::filesystem::create_directories(entry.parent_path());
  tb::test::WriteText(entry,
                      "[Desktop Entry]\nType=Application\nName=Sketch Pad\nExec=true %f\n"
                      "Icon=org.example.Sketch\n");
  const std::filesystem::path picture = data / "icons/hicolor/32x32/apps/org.example.Sketch.png";
  std::filesystem::create_directories(picture.parent_path());
  std::filesystem::copy_file(
      std::filesystem::path(VANTOREL_SOURCE_DIR) / "toolbox/icons/system/png/docu-32.png", picture);
  // Desktop IDs longer than the 31 characters of a classic name are common.
  tb::test::WriteText(data / "applications/org.example.AVeryLongApplicationName.desktop",
                      "[Desktop Entry]\nType=Application\nName=Long Named\nExec=true %f\n");
  tb::test::WriteText(data / "applications/helper.desktop",
                      "[Desktop Entry]\nType=Application\nName=Hidden Helper\nExec=true\n"
                      "NoDisplay=true\n");
  std::filesystem::create_directories(root() / "no-system-applications");
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  setenv("XDG_DATA_DIRS", (root() / "no-system-applications").c_str(), 1);
  MakeFile("Applications/My Notes.txt", "mine");
  ASSERT_EQ(tb::launch::LinkInstalledApplications(), noErr);
  ASSERT_EQ(tb::launch::LinkInstalledApplications(), noErr);  // again: nothing doubled or lost
  EXPECT_TRUE(std::filesystem::exists(disk() / "Applications/My Notes.txt"));

  OpenFromMenu(doc_);
  Requests();
  MenuItemIndex folder = 0;
  MenuRef reached = ApplicationsSubmenu(&folder);
  ASSERT_NE(reached, nullptr);
  EXPECT_EQ(ItemTitled(reached, "Hidden Helper", false), 0);
  EXPECT_NE(ItemTitled(reached, "Long Named", false), 0);
  MenuItemIndex sketch = ItemTitled(reached, "Sketch Pad", false);
  ASSERT_NE(sketch, 0);
  // Its icon is the application's own picture.
  IconRef icon = nullptr;
  FSSpec app = SpecOf(entry);
  ASSERT_EQ(GetIconRefFromFile(&app, &icon, nullptr), noErr);
  std::span<const uint8_t> family = tb::icons::FamilyData(icon);
  std::vector<uint8_t> png = tb::test::ReadBytes(picture);
  EXPECT_NE(std::search(family.begin(), family.end(), png.begin(), png.end()), family.end());
  ReleaseIconRef(icon);
  const MenuItemIndex toSketch[] = {folder, sketch};
  EXPECT_EQ(tb::windows::TrackPopupMenu(Control(509), toSketch, true, nullptr), noErr);

  std::vector<AppleEvent> events = finder_.Sync();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(tb::test::Describe(events[0]), "aevt/odoc report.txt");
  FSRef appRef;
  std::array<UInt8, 4096> appPath{};
  ASSERT_EQ(AEGetParamPtr(&events[0], keyAEUsing, typeFSS, nullptr, &app, sizeof app, nullptr),
            noErr);
  ASSERT_EQ(FSpMakeFSRef(&app, &appRef), noErr);
  ASSERT_EQ(FSRefMakePath(&appRef, appPath.data(), appPath.size()), noErr);
  EXPECT_EQ(std::filesystem::canonical(reinterpret_cast<const char*>(appPath.data())),
            std::filesystem::canonical(entry));
  tb::test::RecordingFinder::Dispose(events);

  // Taken away with its launcher; the person's item stays.
  std::filesystem::remove(entry);
  ASSERT_EQ(tb::launch::LinkInstalledApplications(), noErr);
  EXPECT_FALSE(std::filesystem::is_symlink(disk() / "Applications/org.example.Sketch.desktop"));
  EXPECT_TRUE(std::filesystem::exists(disk() / "Applications/My Notes.txt"));
}

}  // namespace
