// Rewrites of the preferences file and creation of the home-page link file: a write that fails
// midway or a writer killed at any moment leaves the old file whole (or the new one), and the
// failure is reported.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include <Files.h>
#include <MacErrors.h>
#include "plugin/prefs/homepage_link.h"
#include "plugin/prefs/preferences.h"
#include "tests/support/info_fixture.h"
#include "tests/support/rewrite_trials.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

class PrefsRewrite : public tb::test::InfoFixture {
 protected:
  void SetUp() override {
    InfoFixture::SetUp();
    FSRef folder;
    ASSERT_EQ(FSFindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &folder), noErr);
    UInt8 path[4096];
    ASSERT_EQ(FSRefMakePath(&folder, path, sizeof path), noErr);
    folder_ = reinterpret_cast<const char*>(path);
  }
  // The preferences file's resource fork and Finder information live in its sidecar.
  fs::path PrefsSidecar() const { return folder_ / "._Vantorel Preferences"; }

  void Save(UInt8 menu, UInt8 style) {
    gPrefs[kPrefsMenuByte] = menu;
    gPrefs[kPrefsStyleByte] = style;
    ASSERT_EQ(SavePreferences(), noErr);
  }

  std::vector<std::string> FolderNames() {
    std::vector<std::string> names;
    for (auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_;
};

TEST_F(PrefsRewrite, AFailedWriteKeepsTheOldFileAndIsReported) {
  Save(0x12, 0x34);
  const Bytes old = tb::test::ReadBytes(PrefsSidecar());
  ASSERT_FALSE(old.empty());
  gPrefs[kPrefsMenuByte] = 0x56;
  OSErr err = tb::test::RunWithFileSizeLimit(old.size() / 2, [] { return SavePreferences(); });
  EXPECT_NE(err, noErr);
  EXPECT_EQ(tb::test::ReadBytes(PrefsSidecar()), old);
  EXPECT_EQ(FolderNames(),
            (std::vector<std::string>{"._Vantorel Preferences", "Vantorel Preferences"}));
}

TEST_F(PrefsRewrite, AKilledWriterLeavesTheOldFileOrTheNewOne) {
  Save(0x12, 0x34);
  const Bytes old = tb::test::ReadBytes(PrefsSidecar());
  Save(0x56, 0x78);
  const Bytes fresh = tb::test::ReadBytes(PrefsSidecar());
  ASSERT_NE(fresh, old);

  tb::test::Rewrite rewrite{"preferences",
                            [&] {
                              tb::test::RemoveTemporaryFiles(folder_);
                              tb::test::WriteBytes(PrefsSidecar(), old);
                            },
                            [] { SavePreferences(); },
                            [&] { return tb::test::ReadBytes(PrefsSidecar()); },
                            old,
                            fresh};
  auto tally = tb::test::RunKillTrials(rewrite);
  EXPECT_EQ(tally.corrupt, 0) << tally.old << " old, " << tally.fresh << " new";
}

// A writer killed while it wrote leaves its hidden temporary file; the next save, a minute on,
// takes it away with it.
TEST_F(PrefsRewrite, TheNextSaveRemovesWhatAKilledWriterLeft) {
  const fs::path left = folder_ / "._Vantorel Preferences.vtmp-Ab12Cd";
  tb::test::WriteBytes(left, {0x00, 0x05, 0x16});
  struct timespec minutesAgo[2];
  clock_gettime(CLOCK_REALTIME, &minutesAgo[0]);
  minutesAgo[0].tv_sec -= 120;
  minutesAgo[1] = minutesAgo[0];
  ASSERT_EQ(utimensat(AT_FDCWD, left.c_str(), minutesAgo, 0), 0);

  Save(0x12, 0x34);
  EXPECT_EQ(FolderNames(),
            (std::vector<std::string>{"._Vantorel Preferences", "Vantorel Preferences"}));
}

TEST_F(PrefsRewrite, AHomepageFileThatCannotBeWrittenWholeIsNeitherLeftNorOpened) {
  // Room for the empty resource map, not for the link's resources.
  tb::test::RunWithFileSizeLimit(400, [] {
    OpenHomepage();
    return OSErr{noErr};
  });
  EXPECT_EQ(FolderNames(), std::vector<std::string>{});
  EXPECT_EQ(Requests(), std::vector<std::string>{});

  // Once the disk has room, the link is made and opened.
  OpenHomepage();
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"._Vantorel Homepage", "Vantorel Homepage"}));
  EXPECT_EQ(Requests(), (std::vector<std::string>{"aevt/odoc Vantorel Homepage"}));
}

}  // namespace
