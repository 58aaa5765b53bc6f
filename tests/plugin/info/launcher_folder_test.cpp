// Launcher folder submenus: the applications and folders inside a folder, one level at a time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include <CFString.h>
#include <HostStrings.h>
#include <MacErrors.h>
#include <PascalStrings.h>
#include "plugin/info/launcher_menu.h"
#include "plugin/menu/file_item.h"
#include "tests/plugin/info/launcher_support.h"

namespace {

using tb::test::MenuRow;
using tb::test::NameOf;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

namespace fs = std::filesystem;

// The single row the folder menu shows when no entry qualifies; FolderContents compares a case's
// whole expected list against this one string to decide whether to check that the row is inert.
const std::string kNothing = "Nothing to show";
// Path relative to the test disk; it names the folder whose contents each test builds and lists.
constexpr const char* kBox = "Users/Shared/Box";

class LauncherFolder : public tb::test::LauncherFixture {
 protected:
  // Builds into gLauncherMenus[2] and reads the rows back, so each call sees only what
  // BuildLauncherFolderMenu left there; tests that call List twice, or fill the menu first, rely
  // on the builder replacing earlier items.
  std::vector<MenuRow> List(const FSSpec& folder) {
    BuildLauncherFolderMenu(&folder, gLauncherMenus[2]);
    return tb::test::MenuRowsOf(gLauncherMenus[2]);
  }
  // A plain file with Finder type 'APPL': an application without a bundle.
  FSSpec MakeAppFile(const std::string& relative, UInt16 flags = 0) {
    FSSpec spec = MakeFile(relative, "app");
    FInfo info{};
    // The Finder info is read first so that setting fdType and ORing in flags keeps every other
    // field as MakeFile created it; a flag such as kIsInvisible is added, not substituted.
    EXPECT_EQ(FSpGetFInfo(&spec, &info), noErr);
    info.fdType = 'APPL';
    info.fdFlags |= flags;
    EXPECT_EQ(FSpSetFInfo(&spec, &info), noErr);
    return spec;
  }
};

// Each value makes one item with a fixed name inside the box; the switch in the test maps them, so
// listing a value twice would make the same path twice.
enum class Entry { Document, DotApp, DotFolder, InvisibleApp, App, Folder, AppFile };

// name becomes the test-name suffix; expected is compared without order because catalog order is
// whatever the folder gives.
struct ContentsCase {
  const char* name;
  std::vector<Entry> entries;
  std::vector<std::string> expected;
};

class FolderContents : public LauncherFolder, public ::testing::WithParamInterface<ContentsCase> {};

TEST_P(FolderContents, ListsOnlyVisibleApplicationsAndFolders) {
  FSSpec box = MakeFolder(kBox);
  const std::string in = std::string(kBox) + "/";
  for (Entry entry : GetParam().entries) {
    switch (entry) {
      case Entry::Document:
        MakeFile(in + "notes.txt", "text");
        break;
      case Entry::DotApp:
        MakeApplication(in + ".Hidden.app");
        break;
      case Entry::DotFolder:
        MakeFolder(in + ".cache");
        break;
      case Entry::InvisibleApp:
        // An application file flagged invisible has no leading dot, so only the invisible flag can
        // keep it out of the list.
        MakeAppFile(in + "Secret", kIsInvisible);
        break;
      case Entry::App:
        MakeApplication(in + "Tool.app");
        break;
      case Entry::Folder:
        MakeFolder(in + "Sub");
        break;
      case Entry::AppFile:
        // A bundleless 'APPL' file still counts as an application: "Classic" is expected in the
        // mixed case.
        MakeAppFile(in + "Classic");
        break;
    }
  }
  std::vector<MenuRow> rows = List(box);
  // Catalog order: whatever the folder gives.
  EXPECT_THAT(tb::test::TextsOf(rows), ::testing::UnorderedElementsAreArray(GetParam().expected));
  // When only the placeholder is expected it must be inert: disabled, no command and no file
  // record, so choosing it opens nothing.
  if (GetParam().expected == std::vector<std::string>{kNothing}) {
    EXPECT_FALSE(rows[0].enabled);
    EXPECT_EQ(rows[0].command, 0u);
    EXPECT_FALSE(rows[0].hasRecord);
  }
}

// The mixed case drops the document, the dot-named bundle and the invisible file, which leaves
// exactly Classic, Sub and Tool.app; the hidden-only case shows that a dot-named folder is
// filtered like a dot-named bundle.
const ContentsCase kContentsCases[] = {
    {"Empty", {}, {kNothing}},
    {"OnlyDocuments", {Entry::Document}, {kNothing}},
    {"OnlyHiddenOrDotNamed", {Entry::DotApp, Entry::DotFolder, Entry::InvisibleApp}, {kNothing}},
    {"ApplicationsAndFoldersAmongOthers",
     {Entry::Document, Entry::DotApp, Entry::InvisibleApp, Entry::App, Entry::Folder,
      Entry::AppFile},
     {"Classic", "Sub", "Tool.app"}},
};
// The lambda uses name as the parameter suffix, so each name must be unique and a valid test
// identifier.
INSTANTIATE_TEST_SUITE_P(Cases, FolderContents, ::testing::ValuesIn(kContentsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LauncherFolder, FoldersOpenSubmenusApplicationsNever) {
  FSSpec box = MakeFolder(kBox);
  MakeApplication(std::string(kBox) + "/Tool.app");
  MakeFolder(std::string(kBox) + "/Sub");
  std::vector<MenuRow> rows = List(box);
  ASSERT_THAT(tb::test::TextsOf(rows), UnorderedElementsAre("Sub", "Tool.app"));
  // Order is unspecified, so the swap puts Sub at index 0 and makes the per-row checks below
  // fixed.
  if (rows[0].text != "Sub") std::swap(rows[0], rows[1]);
  for (const MenuRow& row : rows) {
    EXPECT_EQ(row.command, static_cast<MenuCommand>('oPt0'));
    EXPECT_EQ(row.indent, 1u);
    EXPECT_EQ(row.style, 0);
    EXPECT_TRUE(row.hasRecord);
    EXPECT_FALSE(row.hasProcess);
  }
  // Only the folder gets the placeholder submenu and is choosable as a parent; Tool.app is a
  // folder on disk too but gets neither.
  EXPECT_EQ(rows[0].submenu, gLauncherMenus[kLauncherPlaceholder]);
  EXPECT_TRUE(rows[0].parentChoosable);
  EXPECT_EQ(rows[1].submenu, nullptr);
  EXPECT_FALSE(rows[1].parentChoosable);
}

TEST_F(LauncherFolder, AliasesAreListedAsTheirTargets) {
  FSSpec box = MakeFolder(kBox);
  FSSpec app = MakeApplication("Applications/Editor.app");
  FSSpec folder = MakeFolder("Users/Shared/Projects");
  MakeAlias(app, std::string(kBox) + "/Editor alias");
  MakeAlias(folder, std::string(kBox) + "/Projects alias");
  // The alias to a document resolves to a non-application file and is dropped, so only two rows
  // remain.
  MakeAlias(MakeFile("Users/Shared/notes.txt"), std::string(kBox) + "/notes alias");

  std::vector<MenuRow> rows = List(box);
  ASSERT_THAT(tb::test::TextsOf(rows), UnorderedElementsAre("Editor.app", "Projects"));
  // Menu items are 1-based: if row 0 is Editor.app it is item 1, otherwise item 2, and Projects
  // takes the other one, since 1 + 2 = 3.
  const MenuItemIndex editor = rows[0].text == "Editor.app" ? 1 : 2;
  const MenuItemIndex projects = 3 - editor;
  FSSpec spec;
  ASSERT_TRUE(ReadFileItem(gLauncherMenus[2], editor, &spec));
  // The record holds the target's location, the parent of Editor.app in Applications, not the
  // alias inside the box.
  EXPECT_EQ(SInt32{spec.parID}, SInt32{app.parID});
  EXPECT_EQ(NameOf(spec), "Editor.app");
  EXPECT_EQ(rows[editor - 1].submenu, nullptr);
  ASSERT_TRUE(ReadFileItem(gLauncherMenus[2], projects, &spec));
  EXPECT_EQ(SInt32{spec.parID}, SInt32{folder.parID});
  EXPECT_EQ(NameOf(spec), "Projects");
  EXPECT_EQ(rows[projects - 1].submenu, gLauncherMenus[kLauncherPlaceholder]);
}

TEST_F(LauncherFolder, AnAliasNamedLikeADotItemIsJudgedByItsTarget) {
  FSSpec box = MakeFolder(kBox);
  MakeAlias(MakeApplication("Applications/Editor.app"), std::string(kBox) + "/Editor alias");
  // The alias name has no dot but its target ".private" does; the filter looks at the target, so
  // ElementsAre expects one row.
  MakeAlias(MakeFolder("Users/Shared/.private"), std::string(kBox) + "/Private alias");
  EXPECT_THAT(tb::test::TextsOf(List(box)), ElementsAre("Editor.app"));
}

TEST_F(LauncherFolder, AFolderThatCannotBeReadLeavesTheSubmenuEmpty) {
  // A leftover item is added first; an empty result then shows the builder clears the menu even
  // when the folder cannot be read.
  AppendMenuItemTextWithCFString(gLauncherMenus[2], CFSTR("old"), 0, 0, nullptr);
  FSSpec gone = MakeFolder("Users/Shared/Gone");
  // The folder is made and then removed, so the FSSpec names a directory that no longer exists.
  fs::remove(disk() / "Users/Shared/Gone");
  EXPECT_TRUE(List(gone).empty());

  // A file is no folder: nothing to list, rather than its record read as a folder's.
  FSSpec file = MakeFile("Users/Shared/file.txt", "text");
  EXPECT_TRUE(List(file).empty());
}

TEST_F(LauncherFolder, IconsFollowThePreference) {
  FSSpec box = MakeFolder(kBox);
  MakeApplication(std::string(kBox) + "/Tool.app");
  MakeFolder(std::string(kBox) + "/Sub");
  // The same folder is listed under each setting; the second build must follow the preference
  // changed in between.
  ShowIcons(false);
  for (const MenuRow& row : List(box)) EXPECT_EQ(row.icon, nullptr) << row.text;
  ShowIcons(true);
  for (const MenuRow& row : List(box)) EXPECT_NE(row.icon, nullptr) << row.text;
}

}  // namespace

namespace {

class LauncherItem : public tb::test::LauncherFixture {};

// The process serial number passed in is copied onto the row; a spec whose folder has vanished
// returns false and appends nothing, so the count stays at 1.
TEST_F(LauncherItem, CarriesTheProcessItIsGivenAndNothingForAVanishedItem) {
  MenuRef menu = gLauncherMenus[2];
  FSSpec app = MakeApplication("Applications/Tool.app");
  const ProcessSerialNumber psn = {0, 4242};
  EXPECT_TRUE(AddLauncherItem(menu, &app, true, true, &psn));
  std::vector<MenuRow> rows = tb::test::MenuRowsOf(menu);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].hasProcess);
  EXPECT_EQ(rows[0].process.lowLongOfPSN, 4242u);
  EXPECT_EQ(rows[0].submenu, nullptr);  // an application never opens a submenu

  FSSpec gone = MakeFolder("Users/Shared/Gone");
  fs::remove(disk() / "Users/Shared/Gone");
  EXPECT_FALSE(AddLauncherItem(menu, &gone, false, true, nullptr));
  EXPECT_EQ(CountMenuItems(menu), 1u);
}

TEST_F(LauncherItem, AFullMenuTakesNothingAndSaysSo) {
  MenuRef menu = gLauncherMenus[2];
  while (CountMenuItems(menu) < 0xFFFF) AppendMenu(menu, tb::PStr("x"));
  FSSpec folder = MakeFolder("Users/Shared/Projects");
  EXPECT_FALSE(AddLauncherItem(menu, &folder, false, true, nullptr));
  // The last item that was there got no record of the item that was not appended.
  UInt32 size = 0;
  // Checks the last existing item, 0xFFFF: a failed append must not write its file-record property
  // or submenu onto that neighbour.
  EXPECT_NE(GetMenuItemPropertySize(menu, 0xFFFF, 'QVRL', 'vref', &size), noErr);
  MenuRef submenu = nullptr;
  // The return value is ignored; submenu starts as nullptr, so it stays null if the call finds
  // nothing.
  GetMenuItemHierarchicalMenu(menu, 0xFFFF, &submenu);
  EXPECT_EQ(submenu, nullptr);
}

}  // namespace
