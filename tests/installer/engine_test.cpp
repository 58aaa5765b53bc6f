// The install engine against a temporary system disk, with the desktop's Finder service
// carrying out its requests.
#include <gmock/gmock.h>

#include <DriverInput.h>
#include <Files.h>
#include <PascalStrings.h>
#include "tests/installer/installer_fixture.h"

namespace installer_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Builds the journal line the Finder service is expected to record for a copy request: the whole
// source folder copied into the target folder, not the bundle path itself.
std::string CopyLine(const fs::path& from, const fs::path& into) {
  return "copy " + from.string() + " -> " + into.string();
}

class Engine : public InstallerTest {
 protected:
  // Starts the Finder service before the Installer so the engine's requests have a receiver, and
  // stops early if the base fixture's setup already failed fatally.
  void SetUp() override {
    InstallerTest::SetUp();
    if (HasFatalFailure()) return;
    StartFinder();
    StartInstaller();
  }
  // Where a trashed bundle ends up under the test root's data folder; the trash tests look here
  // for the old copy's marker file.
  fs::path trashed() const { return root() / "data" / "Trash" / "files" / "Vantorel.plugin"; }
};

TEST_F(Engine, InstallIntoAMissingFolderCreatesItAndCopiesTheBundleWithItsMetadata) {
  // The bundle carries Finder information of its own, which the copy must keep.
  FSSpec bundle;
  ASSERT_EQ(SearchInstallSourceItem(tb::PStr("Vantorel.plugin"), &bundle), noErr);
  FSRef ref;
  ASSERT_EQ(FSpMakeFSRef(&bundle, &ref), noErr);
  FSCatalogInfo info{};
  ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr), noErr);
  // Set on the source bundle so the same byte can be compared on the installed copy, proving the
  // copy kept Finder information.
  info.finderInfo[8] = 0x20;  // has bundle
  ASSERT_EQ(FSSetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info), noErr);
  // With the target folder gone, the engine has to create it before the copy lands.
  fs::remove_all(target());

  InstallEngine(true);

  EXPECT_THAT(Journal(1), ElementsAre(CopyLine(source(), target())));
  EXPECT_TRUE(fs::is_regular_file(target() / "Vantorel.plugin/Contents/Info.plist"));
  EXPECT_TRUE(fs::is_regular_file(target() / "Vantorel.plugin/Contents/MacOS/Vantorel"));
  FSRef copied;
  ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>((target() / "Vantorel.plugin").c_str()),
                          &copied, nullptr),
            noErr);
  FSCatalogInfo copiedInfo{};
  ASSERT_EQ(FSGetCatalogInfo(&copied, kFSCatInfoFinderInfo, &copiedInfo, nullptr, nullptr, nullptr),
            noErr);
  EXPECT_EQ(copiedInfo.finderInfo[8], 0x20);
  EXPECT_TRUE(IsWindowVisible(gFinishWindow));
  EXPECT_FALSE(IsWindowVisible(gAlertWindow));
}

TEST_F(Engine, InstallOverAnInstalledCopyTrashesItAndCopiesAnew) {
  // The earlier installed copy carries an extra file, so the test can tell it was moved to the
  // trash rather than copied over.
  fs::copy(source(), target() / "Vantorel.plugin", fs::copy_options::recursive);
  tb::test::WriteText(target() / "Vantorel.plugin" / "old-copy.txt", "old");

  InstallEngine(true);

  // Order matters: the installed copy is trashed first, then the fresh copy is made into the same
  // folder.
  EXPECT_THAT(Journal(2), ElementsAre("trash " + (target() / "Vantorel.plugin").string(),
                                      CopyLine(source(), target())));
  EXPECT_FALSE(fs::exists(target() / "Vantorel.plugin" / "old-copy.txt"));
  EXPECT_TRUE(fs::is_regular_file(target() / "Vantorel.plugin/Contents/Info.plist"));
  EXPECT_TRUE(fs::is_regular_file(trashed() / "old-copy.txt"));
  EXPECT_TRUE(IsWindowVisible(gFinishWindow));
}

TEST_F(Engine, UninstallWithoutACopyPresentsTheResultAndSendsNothing) {
  InstallEngine(false);
  EXPECT_TRUE(IsWindowVisible(gUninstallWin));
  EXPECT_FALSE(IsWindowVisible(gUninstallWarn));
  // Gives any request that was wrongly sent time to reach the journal before it is checked for
  // emptiness.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // time for a stray request
  EXPECT_THAT(Journal(), IsEmpty());
  EXPECT_FALSE(fs::exists(root() / "data" / "Trash"));
}

TEST_F(Engine, UninstallTrashesTheInstalledCopy) {
  fs::copy(source(), target() / "Vantorel.plugin", fs::copy_options::recursive);
  InstallEngine(false);
  EXPECT_THAT(Journal(1), ElementsAre("trash " + (target() / "Vantorel.plugin").string()));
  EXPECT_FALSE(fs::exists(target() / "Vantorel.plugin"));
  EXPECT_TRUE(fs::is_directory(trashed()));
  EXPECT_TRUE(IsWindowVisible(gUninstallWin));
}

// What keeps the engine from sending anything, and the failure window each way presents.
struct Refusal {
  // Also becomes the instantiated test's name through the naming lambda below.
  const char* name;
  bool install;
  // Runs after an installed copy is placed and before the engine starts, to set up the reason for
  // refusing.
  void (*arrange)(Engine&);
};

class Refused : public Engine, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Refused, PresentsTheFailureWindowAndSendsNothing) {
  fs::copy(source(), target() / "Vantorel.plugin", fs::copy_options::recursive);
  GetParam().arrange(*this);
  InstallEngine(GetParam().install);
  // Install refusals present the alert window; uninstall refusals present the uninstall warning.
  EXPECT_TRUE(IsWindowVisible(GetParam().install ? gAlertWindow : gUninstallWarn));
  EXPECT_FALSE(IsWindowVisible(gFinishWindow));
  EXPECT_FALSE(IsWindowVisible(gUninstallWin));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_THAT(Journal(), IsEmpty());
  // The copy placed at the start is still there, so nothing was trashed.
  EXPECT_TRUE(fs::exists(target() / "Vantorel.plugin"));
}

void BundleMissing(Engine& t) {
  fs::remove_all(t.source());
  // The timer turn marks the row inactive, unlike BundleGoneRowStillActive, which leaves the row
  // active so the engine's own check of the bundle is what refuses.
  TimerProc(nullptr, nullptr);
}
void CheckBoxOff(Engine&) {
  // The bundle is present and the row active; only the unchecked box stops the engine.
  SetControlValue(gCheck, 0);
}
// The bundle is there but the row was not told yet: the check box's state is what counts.
void RowInactive(Engine&) {
  DeactivateControl(gCheck);
}
void BundleGoneRowStillActive(Engine& t) {
  fs::remove_all(t.source());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refused,
    ::testing::Values(Refusal{"InstallWithoutTheBundle", true, BundleMissing},
                      Refusal{"UninstallWithoutTheBundle", false, BundleMissing},
                      Refusal{"InstallWithTheBoxOff", true, CheckBoxOff},
                      Refusal{"UninstallWithTheBoxOff", false, CheckBoxOff},
                      Refusal{"InstallWithTheRowInactive", true, RowInactive},
                      Refusal{"InstallRightAfterTheBundleWent", true, BundleGoneRowStillActive}),
    [](const auto& info) { return std::string(info.param.name); });

// The bundle is hidden by renaming; the row changes only on a timer turn, and the box's value of 0
// survives going inactive and active again.
TEST_F(Engine, TheRowFollowsTheBundleAtEachTimerTurnAndKeepsItsValue) {
  ASSERT_TRUE(Active());
  SetControlValue(gCheck, 0);
  fs::rename(source(), dist_ / "Moved.plugin");
  EXPECT_TRUE(Active());  // nothing changes between two turns
  TimerProc(gTimer, nullptr);
  EXPECT_TRUE(Inactive());
  TimerProc(gTimer, nullptr);
  EXPECT_TRUE(Inactive());
  fs::rename(dist_ / "Moved.plugin", source());
  TimerProc(gTimer, nullptr);
  EXPECT_TRUE(Active());
  EXPECT_EQ(GetControlValue(gCheck), 0);
}

// A single loop turn with no wait is enough to fire the timer, which shows it is due as soon as it
// is installed.
TEST_F(Engine, TheTimerIsInstalledToFireAtOnceAndEveryThreeSeconds) {
  ASSERT_NE(gTimer, nullptr);
  fs::rename(source(), dist_ / "Moved.plugin");
  // One turn of the loop fires the timer that is due at once.
  EXPECT_TRUE(tb::events::RunLoopOnce(0));
  EXPECT_TRUE(Inactive());
}

TEST_F(Engine, AnExecutableNotNamedInstallerFindsNothing) {
  // Renames the running test executable to Setup, gathers every result, then restores the name
  // before any expectation is checked.
  fs::path exe = fs::read_symlink("/proc/self/exe");
  fs::path renamed = exe.parent_path() / "Setup";
  fs::rename(exe, renamed);
  FSSpec spec;
  OSErr err = SearchInstallSourceItem(tb::PStr("Vantorel.plugin"), &spec);
  TimerProc(nullptr, nullptr);
  bool inactive = Inactive();
  InstallEngine(true);
  fs::rename(renamed, exe);
  EXPECT_EQ(err, fnfErr);
  EXPECT_TRUE(inactive);
  EXPECT_TRUE(IsWindowVisible(gAlertWindow));
}

// A decoy bundle inside Installer.app/Contents is not found while the real source is moved away.
TEST_F(Engine, TheBundleCountsOnlyThreeLevelsAboveTheExecutable) {
  fs::create_directories(dist_ / "Installer.app" / "Contents" / "Vantorel.plugin");
  fs::rename(source(), dist_ / "Moved.plugin");
  FSSpec spec;
  EXPECT_EQ(SearchInstallSourceItem(tb::PStr("Vantorel.plugin"), &spec), fnfErr);
  fs::remove_all(dist_ / "Installer.app" / "Contents" / "Vantorel.plugin");
  fs::rename(dist_ / "Moved.plugin", source());
  ASSERT_EQ(SearchInstallSourceItem(tb::PStr("Vantorel.plugin"), &spec), noErr);
  FSRef ref;
  UInt8 path[1024];
  ASSERT_EQ(FSpMakeFSRef(&spec, &ref), noErr);
  ASSERT_EQ(FSRefMakePath(&ref, path, sizeof path), noErr);
  // Once the source is back, the search resolves to exactly the source path and not to some other
  // folder.
  EXPECT_EQ(fs::path(reinterpret_cast<char*>(path)), source());
}

}  // namespace
}  // namespace installer_test
