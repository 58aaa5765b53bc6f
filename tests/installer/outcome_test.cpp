// What the Finder really did decides the window: a copy or a move to the Trash that failed is
// shown as a failure naming the step and the folder, never as success, and an old copy given up
// for a new one that never came is put back.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <optional>

#include <CFString.h>
#include <HostStrings.h>
#include <PascalStrings.h>
#include "tests/installer/installer_fixture.h"
#include "tests/support/permission_checks.h"

namespace installer_test {
namespace {

using ::testing::HasSubstr;

// The installer and its Finder meet file modes as a person does, whoever runs the tests: the
// Finder child inherits the reduced rights it is forked with.
class Outcome : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    if (HasFatalFailure()) return;
    enforced_.emplace();
    StartFinder();
    StartInstaller();
  }
  void TearDown() override {
    finder_.Stop();
    enforced_.reset();
    InstallerTest::TearDown();
  }

 public:
  fs::path installed() const { return target() / "Vantorel.plugin"; }
  fs::path library() const { return disk() / "Library"; }
  void InstallOldCopy() {
    fs::copy(source(), installed(), fs::copy_options::recursive);
    tb::test::WriteText(installed() / "old-copy.txt", "old");
  }
  void UnwritableTrash() {
    fs::path trash = root() / "data" / "Trash";
    fs::create_directories(trash / "files");
    fs::create_directories(trash / "info");
    for (const char* sub : {"files", "info"}) chmod((trash / sub).c_str(), 0555);
  }

 private:
  std::optional<tb::test::PermissionChecksEnforced> enforced_;
};

std::string TextOf(const fs::path& file) {
  auto bytes = tb::test::ReadBytes(file);
  return std::string(bytes.begin(), bytes.end());
}

std::string DetailText(WindowRef window) {
  ControlID id = {kInstallerSignature, kFailureDetailID};
  ControlRef detail = nullptr;
  if (GetControlByID(window, &id, &detail) != noErr) return "(no detail line)";
  CFStringRef text = nullptr;
  if (GetControlData(detail, 0, kControlStaticTextCFStringTag, sizeof text, &text, nullptr) !=
          noErr ||
      !text) {
    return "";
  }
  std::string utf8 = tb::Utf8FromCFString(text);
  CFRelease(text);
  return utf8;
}

struct Failure {
  const char* name;
  bool install;
  void (*arrange)(Outcome&);
  const char* says;                     // the step named in the failure window
  fs::path (Outcome::*folder)() const;  // the folder named there
  void (*check)(Outcome&);              // what is left on the disk
};

class Fails : public Outcome, public ::testing::WithParamInterface<Failure> {};

TEST_P(Fails, PresentsTheFailureWindowNamingTheStepAndTheFolder) {
  GetParam().arrange(*this);
  InstallEngine(GetParam().install);
  WindowRef failure = GetParam().install ? gAlertWindow : gUninstallWarn;
  EXPECT_TRUE(IsWindowVisible(failure));
  EXPECT_FALSE(IsWindowVisible(gFinishWindow));
  EXPECT_FALSE(IsWindowVisible(gUninstallWin));
  std::string detail = DetailText(failure);
  EXPECT_THAT(detail, HasSubstr(GetParam().says));
  EXPECT_THAT(detail, HasSubstr("\n" + (this->*GetParam().folder)().string()));
  GetParam().check(*this);
}

void ReadOnlyTarget(Outcome& t) {
  chmod(t.target().c_str(), 0555);
}
void NoCopyInstalled(Outcome& t) {
  EXPECT_FALSE(fs::exists(t.installed()));
}
// A copy that breaks off half-way (an unreadable file in the bundle, as a full disk would).
void OldCopyAndACopyThatBreaksOff(Outcome& t) {
  t.InstallOldCopy();
  chmod((t.source() / "Contents" / "Info.plist").c_str(), 0);
}
void OldCopyBackInPlace(Outcome& t) {
  EXPECT_EQ(TextOf(t.installed() / "old-copy.txt"), "old");
  EXPECT_TRUE(fs::is_regular_file(t.installed() / "Contents/MacOS/Vantorel"));
}
void OldCopyAndUnwritableTrash(Outcome& t) {
  t.InstallOldCopy();
  t.UnwritableTrash();
}
void FileForTheFolder(Outcome& t) {
  fs::remove_all(t.target());
  tb::test::WriteText(t.target(), "not a folder");
}
void FileLeftAsItWas(Outcome& t) {
  EXPECT_EQ(TextOf(t.target()), "not a folder");
}
void ReadOnlyLibrary(Outcome& t) {
  fs::remove_all(t.target());
  chmod(t.library().c_str(), 0555);
}
void NoFolderMade(Outcome& t) {
  EXPECT_FALSE(fs::exists(t.target()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Fails,
    ::testing::Values(
        Failure{"InstallIntoAReadOnlyFolder", true, ReadOnlyTarget, "could not be copied into",
                &Outcome::target, NoCopyInstalled},
        Failure{"InstallWhoseCopyBreaksOffPutsTheOldCopyBack", true, OldCopyAndACopyThatBreaksOff,
                "was put back", &Outcome::target, OldCopyBackInPlace},
        Failure{"InstallWithAnUnwritableTrash", true, OldCopyAndUnwritableTrash,
                "could not be moved to the Trash", &Outcome::target, OldCopyBackInPlace},
        Failure{"RemoveWithAnUnwritableTrash", false, OldCopyAndUnwritableTrash,
                "could not be moved to the Trash", &Outcome::target, OldCopyBackInPlace},
        Failure{"InstallOverAFileWhereTheFolderGoes", true, FileForTheFolder, "A file stands",
                &Outcome::target, FileLeftAsItWas},
        Failure{"RemoveOverAFileWhereTheFolderGoes", false, FileForTheFolder, "A file stands",
                &Outcome::target, FileLeftAsItWas},
        Failure{"InstallIntoAReadOnlyLibrary", true, ReadOnlyLibrary, "cannot be made in",
                &Outcome::library, NoFolderMade}),
    [](const auto& info) { return std::string(info.param.name); });

// The check that the new copy arrived whole, on a copy spoiled as a full disk or an interrupted
// copy would leave it: its last file cut short, or missing.
struct Arrival {
  const char* name;
  void (*spoil)(const fs::path& copy);
  bool whole;
};

class CopyArrival : public InstallerTest, public ::testing::WithParamInterface<Arrival> {};

TEST_P(CopyArrival, IsWholeOnlyWithEveryFileAndAllItsBytes) {
  fs::path original = disk() / "Original";
  fs::create_directories(original / "Contents" / "MacOS");
  for (const char* file : {"Contents/Info.plist", "Contents/MacOS/a", "Contents/MacOS/z"})
    tb::test::WriteText(original / file, std::string("bytes of ") + file);
  fs::copy(original, disk() / "Copy", fs::copy_options::recursive);
  GetParam().spoil(disk() / "Copy" / "Contents" / "MacOS" / "z");
  FSSpec from{}, to{};
  ASSERT_EQ(FSMakeFSSpec(kVantorelSystemDiskVRefNum, fsRtDirID, tb::PStr(":Original"), &from),
            noErr);
  ASSERT_EQ(FSMakeFSSpec(kVantorelSystemDiskVRefNum, fsRtDirID, tb::PStr(":Copy"), &to), noErr);
  EXPECT_EQ(bool(CopyIsWhole(&from, &to)), GetParam().whole);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyArrival,
    ::testing::Values(
        Arrival{"Whole", [](const fs::path&) {}, true},
        Arrival{"LastFileCutShort", [](const fs::path& last) { fs::resize_file(last, 3); }, false},
        Arrival{"LastFileMissing", [](const fs::path& last) { fs::remove(last); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Outcome, AnInstallThatArrivesWholeIsASuccess) {
  InstallOldCopy();
  InstallEngine(true);
  EXPECT_TRUE(IsWindowVisible(gFinishWindow));
  EXPECT_FALSE(fs::exists(installed() / "old-copy.txt"));
}

}  // namespace
}  // namespace installer_test
