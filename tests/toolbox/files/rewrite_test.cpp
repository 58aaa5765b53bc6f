// Whole rewrites of stored data by the File Manager: sidecars, and the exchange of two files'
// contents a safe save ends with. Old content or new content, never a mix; failures reported.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <Files.h>
#include <MacErrors.h>
#include "tests/support/rewrite_trials.h"
#include "tests/toolbox/files/files_fixture.h"

namespace tb::files {
namespace {

using Bytes = std::vector<unsigned char>;
using tb::test::ReadBytes;

// Helpers for the rewrite tests. They create a file on disk, set its type and creator, write its
// resource fork, and read the "._name" sidecar's raw bytes.
class Rewrites : public tb::test::FilesTest {
 protected:
  // File writes text to disk()/name and then resolves the partial path ":name", so the spec points
  // at the file just made.
  FSSpec File(const std::string& name, const std::string& text) {
    Touch(disk() / name, text);
    return MustSpec(":" + name);
  }
  // The current Finder info is read first, so only type and creator change and the other fields
  // keep their values.
  static void SetTypeCreator(const FSSpec& spec, OSType type, OSType creator) {
    FInfo info{};
    ASSERT_EQ(FSpGetFInfo(&spec, &info), noErr);
    info.fdType = type;
    info.fdCreator = creator;
    ASSERT_EQ(FSpSetFInfo(&spec, &info), noErr);
  }
  // The fork is opened read-write and written from offset 0, so text becomes its whole content on
  // a new file.
  static void WriteResourceFork(const FSSpec& spec, const std::string& text) {
    SInt16 ref = 0;
    ASSERT_EQ(FSpOpenRF(&spec, fsRdWrPerm, &ref), noErr);
    long count = static_cast<long>(text.size());
    ASSERT_EQ(FSWrite(ref, &count, text.data()), noErr);
    ASSERT_EQ(FSClose(ref), noErr);
  }
  // TypeOf uses EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in
  // functions returning void.
  static OSType TypeOf(const FSSpec& spec) {
    FInfo info{};
    EXPECT_EQ(FSpGetFInfo(&spec, &info), noErr);
    return info.fdType;
  }
  Bytes Sidecar(const std::string& name) { return ReadBytes(disk() / ("._" + name)); }
};

TEST_F(Rewrites, ASidecarThatCannotBeWrittenKeepsItsOldBytesAndTheErrorIsReported) {
  FSSpec spec = File("doc", "data");
  SetTypeCreator(spec, 'TEXT', 'ttxt');
  // A 3000-byte resource fork makes the sidecar large, so half its size is a limit that a full
  // rewrite cannot fit under.
  WriteResourceFork(spec, std::string(3000, 'r'));
  const Bytes old = Sidecar("doc");
  // Under the limit of old.size() / 2, rewriting the sidecar with the new type must fail. The
  // error must be reported, the sidecar's bytes must stay as old, and the type must still read
  // 'TEXT'.
  OSErr err = tb::test::RunWithFileSizeLimit(old.size() / 2, [&] {
    FInfo info{};
    FSpGetFInfo(&spec, &info);
    info.fdType = 'PDF ';
    return FSpSetFInfo(&spec, &info);
  });
  EXPECT_NE(err, noErr);
  EXPECT_EQ(Sidecar("doc"), old);
  EXPECT_EQ(TypeOf(spec), static_cast<OSType>('TEXT'));
}

TEST_F(Rewrites, AKilledSidecarWriterLeavesTheOldSidecarOrTheNewOne) {
  FSSpec spec = File("doc", "data");
  WriteResourceFork(spec, std::string(3000, 'r'));
  SetTypeCreator(spec, 'TEXT', 'ttxt');
  // old and fresh capture the sidecar's bytes in its two valid states. They are the only results a
  // killed rewrite may leave.
  const Bytes old = Sidecar("doc");
  SetTypeCreator(spec, 'PDF ', 'prvw');
  const Bytes fresh = Sidecar("doc");

  // The first lambda resets each trial: it removes temporary files and writes the old sidecar
  // back. The second lambda redoes the change, and the third reads the result.
  tb::test::Rewrite rewrite{"sidecar",
                            [&] {
                              tb::test::RemoveTemporaryFiles(disk());
                              tb::test::WriteBytes(disk() / "._doc", old);
                            },
                            [&] { SetTypeCreator(spec, 'PDF ', 'prvw'); },
                            [&] { return Sidecar("doc"); },
                            old,
                            fresh};
  auto tally = tb::test::RunKillTrials(rewrite);
  // Every trial must end in old or fresh. The counts of each are printed if any corrupt result
  // shows up.
  EXPECT_EQ(tally.corrupt, 0) << tally.old << " old, " << tally.fresh << " new";
}

TEST_F(Rewrites, ExchangingSwapsTheForksAndEachNameKeepsItsFinderInfo) {
  FSSpec saved = File("Report", "old data");
  FSSpec temp = File("Report (new)", "new data");
  SetTypeCreator(saved, 'TEXT', 'ttxt');
  SetTypeCreator(temp, 'temp', 'ttxt');
  WriteResourceFork(saved, "old fork");
  WriteResourceFork(temp, "new fork");
  // Mode 0640 on "Report" lets the test check below that permission bits stay with the name after
  // the exchange.
  chmod((disk() / "Report").c_str(), 0640);

  // After the exchange each name holds the other's data and resource forks. Type and mode stay
  // with the name: 'TEXT' and 0640 for "Report", 'temp' for "Report (new)".
  ASSERT_EQ(FSpExchangeFiles(&temp, &saved), noErr);
  EXPECT_EQ(ReadBytes(disk() / "Report"), Bytes({'n', 'e', 'w', ' ', 'd', 'a', 't', 'a'}));
  EXPECT_EQ(ReadBytes(disk() / "Report (new)"), Bytes({'o', 'l', 'd', ' ', 'd', 'a', 't', 'a'}));
  EXPECT_EQ(TypeOf(saved), static_cast<OSType>('TEXT'));
  EXPECT_EQ(TypeOf(temp), static_cast<OSType>('temp'));
  struct stat st {};
  ASSERT_EQ(stat((disk() / "Report").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  SInt16 ref = 0;
  ASSERT_EQ(FSpOpenRF(&saved, fsRdPerm, &ref), noErr);
  char fork[16] = {};
  // count goes in as the buffer size (16) and comes back as the bytes read. "new fork" is 8 bytes,
  // so only those 8 are compared.
  long count = sizeof fork;
  FSRead(ref, &count, fork);
  FSClose(ref);
  EXPECT_EQ(std::string(fork, static_cast<size_t>(count)), "new fork");
}

// RefusalCase gives one exchange that must be refused. The destination is either locked or a
// folder, and expected is the error it must give.
struct RefusalCase {
  const char* what;
  bool lockDest;
  bool destIsFolder;
  OSErr expected;
};
class ExchangeRefusal : public Rewrites, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ExchangeRefusal, LeavesBothFilesAsTheyWere) {
  FSSpec source = File("source", "new");
  FSSpec dest{};
  if (GetParam().destIsFolder) {
    std::filesystem::create_directory(disk() / "dest");
    dest = MustSpec(":dest");
  } else {
    dest = File("dest", "old");
  }
  if (GetParam().lockDest) {
    ASSERT_EQ(FSpSetFLock(&dest), noErr);
  }
  // The refused exchange must return the case's error, and the source must still hold "new". The
  // destination's content is compared only when it is a file.
  EXPECT_EQ(FSpExchangeFiles(&source, &dest), GetParam().expected);
  EXPECT_EQ(ReadBytes(disk() / "source"), Bytes({'n', 'e', 'w'}));
  if (!GetParam().destIsFolder) {
    EXPECT_EQ(ReadBytes(disk() / "dest"), Bytes({'o', 'l', 'd'}));
  }
}

// A locked destination gives fLckdErr; a folder as destination gives notAFileErr.
const RefusalCase kRefusals[] = {
    {"LockedFile", true, false, fLckdErr},
    {"Folder", false, true, notAFileErr},
};
INSTANTIATE_TEST_SUITE_P(Cases, ExchangeRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace tb::files
