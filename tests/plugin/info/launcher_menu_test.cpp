// The launcher's pop-up menu: running applications, the launch-items file, the application
// folders.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include <CFString.h>
#include <HostProcesses.h>
#include <HostStrings.h>
#include <MacErrors.h>
#include <Processes.h>
#include "plugin/info/launcher_menu.h"
#include "plugin/menu/file_item.h"
#include "tests/plugin/info/launcher_support.h"
#include "tests/support/child_process.h"

namespace {

using tb::test::MenuRow;
using tb::test::NameOf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace fs = std::filesystem;

// The bundle's texts.
const std::string kTitle = "Open With";
// Header and message texts compared against menu rows; kNothing and kNoFolders are the two
// messages that can carry the caution icon.
const std::string kRunning = "Running Applications";
const std::string kLaunchItems = "Launch Items";
const std::string kFolders = "Application Folders";
const std::string kNothing = "Nothing to show";
const std::string kNoFolders = "No application folders";

// The SetUp folder, application and document are what launch-items records point to; LaunchItems
// builds its records from these fields.
class LauncherMenu : public tb::test::LauncherFixture {
 protected:
  void SetUp() override {
    // The base SetUp runs first so the disk exists before anything is made on it.
    LauncherFixture::SetUp();
    tool_ = MakeApplication("Applications/Tool.app");
    projects_ = MakeFolder("Users/Shared/Projects");
    notes_ = MakeFile("Users/Shared/notes.txt", "notes");
  }

  // The rows between the running applications and the application folders.
  std::vector<std::string> LaunchSection() {
    // Takes the slice after the running header, up to the separator before the folders header;
    // with no launch items that slice is empty, and with one item it is {"---", kLaunchItems,
    // "Tool.app"}.
    std::vector<std::string> texts = PopUpTexts();
    auto header = std::find(texts.begin(), texts.end(), kRunning);
    auto folders = std::find(texts.begin(), texts.end(), kFolders);
    EXPECT_NE(header, texts.end());
    EXPECT_NE(folders, texts.end());
    // Returns early because building a vector from an end iterator plus or minus one would run
    // past the texts.
    if (header == texts.end() || folders == texts.end()) return {};
    return std::vector<std::string>(header + 1, folders - 1);  // the separator before the header
  }

  // Filled in SetUp; Record turns them into alias records, and later tests rename or delete the
  // paths behind them.
  FSSpec tool_{};
  FSSpec projects_{};
  FSSpec notes_{};
};

TEST_F(LauncherMenu, LaysOutTitleHeadersAndTheApplicationFolders) {
  // With no running applications and no launch-items file, the layout is these seven rows exactly.
  std::vector<MenuRow> rows = BuildPopUp();
  ASSERT_THAT(tb::test::TextsOf(rows),
              ElementsAre(kTitle, "---", kRunning, "---", kFolders, "Applications", "Utilities"));
  EXPECT_EQ(rows[0].style, 3);
  EXPECT_TRUE(rows[0].enabled);
  EXPECT_EQ(rows[0].command, 0u);
  // Both headers, at rows 2 and 4, are disabled and share one style that differs from the title's.
  for (size_t header : {2u, 4u}) {
    EXPECT_EQ(rows[header].style, 1);
    EXPECT_FALSE(rows[header].enabled);
  }
  const char* paths[] = {"Applications", "Applications/Utilities"};
  for (size_t i = 0; i < 2; ++i) {
    // Rows 5 and 6 are 0-based; ReadFileItem takes the 1-based item index, which is why it is
    // given 6 + i.
    const MenuRow& row = rows[5 + i];
    EXPECT_EQ(row.command, static_cast<MenuCommand>('oPt0'));
    EXPECT_EQ(row.indent, 1u);
    EXPECT_EQ(row.style, 0);
    EXPECT_EQ(row.submenu, gLauncherMenus[kLauncherPlaceholder]);
    EXPECT_TRUE(row.parentChoosable);
    EXPECT_FALSE(row.hasProcess);
    FSSpec spec;
    ASSERT_TRUE(ReadFileItem(gLauncherMenus[kLauncherPopUp], 6 + i, &spec));
    // A row matches its folder when the record's parent ID and name equal those of the spec made
    // from the disk path.
    FSSpec expected = SpecOf(disk() / paths[i]);
    EXPECT_EQ(SInt32{spec.parID}, SInt32{expected.parID});
    EXPECT_EQ(NameOf(spec), NameOf(expected));
  }
}

TEST_F(LauncherMenu, AFolderItemsRecordListsThatFolderOneLevelDown) {
  BuildPopUp();
  FSSpec applications;
  // Item 6 is the Applications row; its record feeds BuildLauncherFolderMenu, which lists SetUp's
  // Tool.app and the default Utilities one level down.
  ASSERT_TRUE(ReadFileItem(gLauncherMenus[kLauncherPopUp], 6, &applications));
  BuildLauncherFolderMenu(&applications, gLauncherMenus[2]);
  EXPECT_THAT(tb::test::TextsOf(tb::test::MenuRowsOf(gLauncherMenus[2])),
              ::testing::UnorderedElementsAre("Tool.app", "Utilities"));
}

TEST_F(LauncherMenu, RebuildingReplacesWhatTheMenuHeld) {
  // A stale item is added first; after the rebuild the title is first and the count is the seven
  // rows of the plain layout.
  AppendMenuItemTextWithCFString(gLauncherMenus[kLauncherPopUp], CFSTR("old"), 0, 0, nullptr);
  BuildPopUp();
  EXPECT_EQ(PopUpTexts().front(), kTitle);
  EXPECT_EQ(PopUpTexts().size(), 7u);
}

struct FolderCase {
  const char* name;
  std::vector<const char*> folders;  // made on the system disk
  std::vector<const char*> files;
  std::vector<std::string> expected;  // the rows after the folders' header
};

class ApplicationFolders : public tb::test::LauncherFixture,
                           public ::testing::WithParamInterface<FolderCase> {};

TEST_P(ApplicationFolders, EachIsListedOnlyWhenItExists) {
  // The disk is set up at its first use, its default folders too.
  SInt16 vRefNum;
  SInt32 dirID;
  // The FindFolder call forces the disk's first-use setup to happen now, so the default folders
  // are already in place when Applications is removed and the case's own folders are made.
  ASSERT_EQ(FindFolder(kOnSystemDisk, kUsersFolderType, kDontCreateFolder, &vRefNum, &dirID),
            noErr);
  fs::remove_all(disk() / "Applications");
  for (const char* folder : GetParam().folders) MakeFolder(folder);
  for (const char* file : GetParam().files) MakeFile(file);
  std::vector<MenuRow> rows = BuildPopUp();
  std::vector<std::string> texts = tb::test::TextsOf(rows);
  auto header = std::find(texts.begin(), texts.end(), kFolders);
  ASSERT_NE(header, texts.end());
  EXPECT_EQ(std::vector<std::string>(header + 1, texts.end()), GetParam().expected);
  // Unlike the folder menu's kNothing row, this message row is enabled and indented, and it has no
  // command.
  if (GetParam().expected == std::vector<std::string>{kNoFolders}) {
    EXPECT_TRUE(rows.back().enabled);
    EXPECT_EQ(rows.back().indent, 1u);
    EXPECT_EQ(rows.back().command, 0u);
  }
}

// "Developer Applications" appears only when Developer/Applications is a folder, and Utilities
// only under an Applications folder; files with those names count as absent.
const FolderCase kFolderCases[] = {
    {"AllThree",
     {"Applications/Utilities", "Developer/Applications"},
     {},
     {"Applications", "Utilities", "Developer Applications"}},
    {"None", {}, {}, {kNoFolders}},
    {"OnlyDeveloper", {"Developer/Applications"}, {}, {"Developer Applications"}},
    {"DeveloperWithoutApplications", {"Applications", "Developer"}, {}, {"Applications"}},
    {"FilesOfTheseNamesAreNoFolders",
     {"Developer"},
     {"Applications", "Developer/Applications"},
     {kNoFolders}},
    {"UtilitiesAFile", {"Applications"}, {"Applications/Utilities"}, {"Applications"}},
};
INSTANTIATE_TEST_SUITE_P(Cases, ApplicationFolders, ::testing::ValuesIn(kFolderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LauncherMenu, ListsRunningApplicationsButNotBackgroundOnesOrThoseWithoutBundle) {
  FSSpec editor = MakeApplication("Applications/Editor.app");
  MakeApplication("Applications/Daemon.app");
  const fs::path editorPath = disk() / "Applications/Editor.app";
  const fs::path daemonPath = disk() / "Applications/Daemon.app";
  // Three child processes register one kind of application each: a background-only one, an
  // ordinary one with a bundle path, and one with no path; only the ordinary one may be listed.
  tb::test::ChildProcess daemon, app, bare;
  ASSERT_EQ(daemon.Start([&] {
    return tb::processes::RegisterCurrentProcess('APPL', 'dmn ', "", daemonPath,
                                                 modeOnlyBackground);
  }),
            noErr);
  ASSERT_EQ(app.Start([&] {
    return tb::processes::RegisterCurrentProcess('APPL', 'EDIT', "", editorPath, 0);
  }),
            noErr);
  ASSERT_EQ(
      bare.Start([] { return tb::processes::RegisterCurrentProcess('APPL', 'BARE', "", {}, 0); }),
      noErr);

  std::vector<MenuRow> rows = BuildPopUp();
  std::vector<std::string> texts = tb::test::TextsOf(rows);
  ASSERT_GE(texts.size(), 4u);
  EXPECT_EQ(texts[2], kRunning);
  EXPECT_EQ(texts[3], "Editor.app");
  EXPECT_EQ(texts[4], "---");  // nothing else: the daemon and the bare process are left out

  const MenuRow& row = rows[3];
  ProcessSerialNumber expected;
  // The serial number the row carries must be the one the process table gives for the child's pid.
  ASSERT_EQ(GetProcessForPID(app.pid(), &expected), noErr);
  ASSERT_TRUE(row.hasProcess);
  EXPECT_EQ(row.process.highLongOfPSN, expected.highLongOfPSN);
  EXPECT_EQ(row.process.lowLongOfPSN, expected.lowLongOfPSN);
  EXPECT_EQ(row.submenu, nullptr);  // an application bundle is a folder, but never a submenu
  EXPECT_EQ(row.command, static_cast<MenuCommand>('oPt0'));
  EXPECT_EQ(row.indent, 1u);
  FSSpec spec;
  // Row 3 is menu item 4.
  ASSERT_TRUE(ReadFileItem(gLauncherMenus[kLauncherPopUp], 4, &spec));
  EXPECT_EQ(SInt32{spec.parID}, SInt32{editor.parID});
  EXPECT_EQ(NameOf(spec), "Editor.app");
}

enum class Rec { App, Folder, Document, Gone, Separator, Garbage };

// Sentinel for count: no case uses it as a literal, and the test replaces it with records.size().
constexpr int kAsMany = INT_MIN;  // the count field holds the number of records given

struct LaunchItemsCase {
  const char* name;
  std::vector<Rec> records;
  int count;
  // Appended as the last chunk after the records, or written as the whole file when noCount is
  // set.
  std::vector<unsigned char> tail;  // raw bytes after the records
  std::vector<std::string> expected;
  // Lets a case write a file with no count at all, as in EmptyFile and CountOnlyByte.
  bool noCount = false;  // the file is the tail alone
};

class LaunchItems : public LauncherMenu, public ::testing::WithParamInterface<LaunchItemsCase> {
 protected:
  std::vector<unsigned char> Record(Rec rec) {
    switch (rec) {
      case Rec::App:
        return tb::test::AliasRecordOf(tool_);
      case Rec::Folder:
        return tb::test::AliasRecordOf(projects_);
      case Rec::Document:
        return tb::test::AliasRecordOf(notes_);
      // The record is made while the file exists, and the file is then deleted, so the alias
      // cannot resolve.
      case Rec::Gone: {
        FSSpec gone = MakeFile("Users/Shared/gone.app");
        std::vector<unsigned char> record = tb::test::AliasRecordOf(gone);
        fs::remove(disk() / "Users/Shared/gone.app");
        return record;
      }
      case Rec::Separator:
        return tb::test::SeparatorRecord();
      case Rec::Garbage:
        // Fixed bytes that form no alias record, used to check that unreadable records are
        // skipped.
        return {0, 0, 0, 8, 'n', 'o', 't', ' ', 'a', 'l', 'i', 's'};
    }
    return {};
  }
};

TEST_P(LaunchItems, SectionShowsWhatTheFileHolds) {
  const LaunchItemsCase& c = GetParam();
  if (c.noCount) {
    SetLaunchItems(c.tail);
  } else {
    std::vector<std::vector<unsigned char>> records;
    for (Rec rec : c.records) records.push_back(Record(rec));
    records.push_back(c.tail);
    SetLaunchItems(tb::test::LaunchItemsFile(
        c.count == kAsMany ? static_cast<int>(c.records.size()) : c.count, records));
  }
  // The file's bytes are compared before and after the build, to show the build only reads it.
  std::vector<unsigned char> before = LaunchItemsBytes();
  EXPECT_EQ(LaunchSection(), c.expected);
  EXPECT_EQ(LaunchItemsBytes(), before);  // only ever read
}

// A separator followed by the launch-items header; this pair opens the section whenever it is
// shown.
const std::vector<std::string> kHeader = {"---", kLaunchItems};
std::vector<std::string> Section(std::vector<std::string> rows) {
  rows.insert(rows.begin(), kHeader.begin(), kHeader.end());
  return rows;
}

// A zero or negative count, or an empty or too-short file, gives no section; a count beyond the
// records stops at the file's end; a damaged length stops reading but keeps the rows read so far;
// documents, gone and unreadable records are skipped, and kNothing appears when nothing is left.
const LaunchItemsCase kLaunchItemsCases[] = {
    {"ApplicationsAndFolders",
     {Rec::App, Rec::Folder},
     kAsMany,
     {},
     Section({"Tool.app", "Projects"})},
    {"AllSeparators", {Rec::Separator, Rec::Separator}, kAsMany, {}, Section({"---", "---"})},
    {"DocumentsAndGoneItemsOnly",
     {Rec::Document, Rec::Gone, Rec::Garbage},
     kAsMany,
     {},
     Section({kNothing})},
    {"DocumentsAreSkipped",
     {Rec::Document, Rec::App, Rec::Separator, Rec::Gone, Rec::Folder},
     kAsMany,
     {},
     Section({"Tool.app", "---", "Projects"})},
    {"EmptyFile", {}, 0, {}, {}, true},
    {"CountZero", {Rec::App}, 0, {}, {}},
    {"CountNegative", {Rec::App}, -1, {}, {}},
    {"CountOnlyByte", {}, 0, {0x00}, {}, true},
    {"CountPastTheRecords", {Rec::App, Rec::Folder}, 5, {}, Section({"Tool.app", "Projects"})},
    {"LengthPastTheEnd", {Rec::App}, 2, {0, 0, 0, 100, 1, 2, 3}, Section({"Tool.app"})},
    {"NegativeLength", {Rec::App}, 3, {0xFF, 0xFF, 0xFF, 0xF0, 0, 0, 0, 0}, Section({"Tool.app"})},
    {"HugeLength", {Rec::App}, 3, {0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, Section({"Tool.app"})},
    {"TruncatedLength", {Rec::App}, 2, {0, 0}, Section({"Tool.app"})},
    {"DamageBeforeAnything", {}, 1, {0x80, 0, 0, 0}, Section({kNothing})},
    {"GarbageIsSkippedAndReadingGoesOn",
     {Rec::Garbage, Rec::Folder},
     kAsMany,
     {},
     Section({"Projects"})},
};
INSTANTIATE_TEST_SUITE_P(Cases, LaunchItems, ::testing::ValuesIn(kLaunchItemsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LauncherMenu, NoLaunchItemsFileShowsNoSection) {
  // With no launch-items file, the running header is followed directly by the separator, so the
  // slice is empty.
  EXPECT_EQ(LaunchSection(), std::vector<std::string>{});
}

TEST_F(LauncherMenu, LaunchItemStandsForTheResolvedTargetWithoutProcess) {
  SetLaunchItems(tb::test::LaunchItemsFile(1, {tb::test::AliasRecordOf(projects_)}));
  // Renamed since the record was made: found by ID, and the file stays as it was.
  fs::rename(disk() / "Users/Shared/Projects", disk() / "Users/Shared/Work");
  std::vector<unsigned char> before = LaunchItemsBytes();
  std::vector<MenuRow> rows = BuildPopUp();
  ASSERT_GE(rows.size(), 6u);
  // Row 5 is the first launch item, after the title, a separator, the running header, a separator
  // and the launch-items header.
  EXPECT_EQ(rows[5].text, "Work");
  EXPECT_FALSE(rows[5].hasProcess);
  EXPECT_EQ(rows[5].submenu, gLauncherMenus[kLauncherPlaceholder]);
  EXPECT_TRUE(rows[5].parentChoosable);
  FSSpec spec;
  ASSERT_TRUE(ReadFileItem(gLauncherMenus[kLauncherPopUp], 6, &spec));
  EXPECT_EQ(NameOf(spec), "Work");
  // The parent ID is unchanged because the rename stayed in the same folder.
  EXPECT_EQ(SInt32{spec.parID}, SInt32{projects_.parID});
  EXPECT_EQ(LaunchItemsBytes(), before);
}

TEST_F(LauncherMenu, IconsOffMeansNoIconAnywhere) {
  ShowIcons(false);
  MakeFolder("Developer/Applications");
  SetLaunchItems(tb::test::LaunchItemsFile(
      2, {tb::test::AliasRecordOf(tool_), tb::test::AliasRecordOf(projects_)}));
  tb::test::ChildProcess app;
  const fs::path toolPath = disk() / "Applications/Tool.app";
  ASSERT_EQ(app.Start([&] {
    return tb::processes::RegisterCurrentProcess('APPL', 'TOOL', "", toolPath, 0);
  }),
            noErr);
  std::vector<MenuRow> rows = BuildPopUp();
  // Rows: the title, a separator, the running header, Tool.app, a separator, the launch-items
  // header, Tool.app, Projects, a separator, the folders header and three folders, which makes 13.
  EXPECT_EQ(rows.size(), 13u);
  for (const MenuRow& row : rows) EXPECT_EQ(row.icon, nullptr) << row.text;

  // The two messages that would carry the caution icon.
  fs::remove_all(disk() / "Applications");
  fs::remove_all(disk() / "Developer");
  SetLaunchItems(tb::test::LaunchItemsFile(1, {tb::test::AliasRecordOf(notes_)}));
  rows = BuildPopUp();
  EXPECT_THAT(tb::test::TextsOf(rows), ::testing::Contains(kNothing));
  EXPECT_EQ(rows.back().text, kNoFolders);
  for (const MenuRow& row : rows) EXPECT_EQ(row.icon, nullptr) << row.text;
}

TEST_F(LauncherMenu, IconsOnGiveFileIconsCautionIconsAndThreeFolderPictures) {
  ShowIcons(true);
  MakeFolder("Developer/Applications");
  SetLaunchItems(tb::test::LaunchItemsFile(1, {tb::test::AliasRecordOf(tool_)}));
  std::vector<MenuRow> rows = BuildPopUp();
  ASSERT_THAT(tb::test::TextsOf(rows),
              ElementsAre(kTitle, "---", kRunning, "---", kLaunchItems, "Tool.app", "---", kFolders,
                          "Applications", "Utilities", "Developer Applications"));
  EXPECT_NE(rows[5].icon, nullptr);
  // Three pictures registered one after another under one type: each item keeps its own.
  IconRef last = nullptr;
  // Fetching the picture registered under this creator and type returns the last one registered,
  // which Developer Applications (row 10) shares, while rows 8 and 9 keep their own;
  // ReleaseIconRef balances this Get.
  ASSERT_EQ(GetIconRef(kOnSystemDisk, 'qVRL', 'oPt0', &last), noErr);
  EXPECT_NE(rows[8].icon, nullptr);
  EXPECT_NE(rows[9].icon, nullptr);
  EXPECT_NE(rows[8].icon, rows[9].icon);
  EXPECT_NE(rows[8].icon, last);
  EXPECT_NE(rows[9].icon, last);
  EXPECT_EQ(rows[10].icon, last);
  ReleaseIconRef(last);

  fs::remove_all(disk() / "Applications");
  fs::remove_all(disk() / "Developer");
  SetLaunchItems(tb::test::LaunchItemsFile(1, {tb::test::AliasRecordOf(notes_)}));
  rows = BuildPopUp();
  IconRef caution = nullptr;
  // The caution icon comes from the system set; both kNothing and kNoFolders must carry it while
  // icons are on.
  ASSERT_EQ(GetIconRef(kOnSystemDisk, kSystemIconsCreator, kAlertCautionIcon, &caution), noErr);
  // Row 5 is the first row of the launch-items section, which here holds only the message.
  ASSERT_EQ(rows[5].text, kNothing);
  EXPECT_EQ(rows[5].icon, caution);
  EXPECT_EQ(rows.back().text, kNoFolders);
  EXPECT_EQ(rows.back().icon, caution);
  ReleaseIconRef(caution);
}

}  // namespace
