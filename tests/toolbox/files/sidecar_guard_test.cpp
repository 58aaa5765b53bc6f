// The sidecar's name belongs to whoever holds it: a user's own "._name" file is never written
// over or removed by a metadata write, and a sidecar whose item is gone lends its metadata to
// nothing that later takes the item's name.
#include <unistd.h>

#include <functional>
#include <string>

#include <HostItems.h>
#include <Resources.h>
#include "tests/toolbox/files/files_fixture.h"

namespace tb::test {
namespace {

namespace fs = std::filesystem;

const std::string kUsersText = "my notes, not AppleDouble";

std::string ReadText(const fs::path& path) {
  auto bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

struct WriteCase {
  const char* name;
  std::function<OSErr(const FSSpec&)> write;
};

OSErr WriteResourceBytes(const FSSpec& doc) {
  SInt16 fork = 0;
  if (OSErr err = FSpOpenRF(&doc, fsRdWrPerm, &fork); err != noErr) return err;
  long count = 4;
  OSErr err = FSWrite(fork, &count, "rsrc");
  FSClose(fork);
  return err;
}

OSErr SetResourceLength(const FSSpec& doc) {
  SInt16 fork = 0;
  if (OSErr err = FSpOpenRF(&doc, fsRdWrPerm, &fork); err != noErr) return err;
  OSErr err = SetEOF(fork, 16);
  FSClose(fork);
  return err;
}

OSErr CreateResourceMap(const FSSpec& doc) {
  FSpCreateResFile(&doc, 'ttxt', 'TEXT', smSystemScript);
  return ResError();
}

OSErr SetTypeAndCreator(const FSSpec& doc) {
  FInfo info{};
  info.fdType = 'TEXT';
  info.fdCreator = 'ttxt';
  return FSpSetFInfo(&doc, &info);
}

const WriteCase kWrites[] = {
    {"FinderInfo", SetTypeAndCreator},
    {"ResourceMap", CreateResourceMap},
    {"ResourceWrite", WriteResourceBytes},
    {"ResourceLength", SetResourceLength},
};

class SidecarGuard : public FilesTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(SidecarGuard, AUsersFileOfTheSidecarsNameIsNeverOverwritten) {
  Touch(disk() / "doc", "data");
  Touch(disk() / "._doc", kUsersText);
  FSSpec doc = MustSpec(":doc");
  EXPECT_NE(GetParam().write(doc), noErr);
  EXPECT_EQ(ReadText(disk() / "._doc"), kUsersText);
  EXPECT_EQ(ReadText(disk() / "doc"), "data");
}

INSTANTIATE_TEST_SUITE_P(Writes, SidecarGuard, ::testing::ValuesIn(kWrites),
                         [](const auto& info) { return std::string(info.param.name); });

// A copy into a folder where the sidecar's name is a person's own file: one whose item has
// metadata is refused before anything is copied; one without is made; the file stays as it was.
class SidecarGuardCopy : public FilesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SidecarGuardCopy, ACopyNeverWritesOverAUsersFileOfTheSidecarsName) {
  bool withMetadata = GetParam();
  fs::create_directories(disk() / "From");
  fs::create_directories(disk() / "To");
  Touch(disk() / "From" / "doc", "data");
  if (withMetadata) {
    ASSERT_EQ(SetTypeAndCreator(MustSpec(":From:doc")), noErr);
  }
  Touch(disk() / "To" / "._doc", kUsersText);
  OSErr err = tb::files::CopyItemInto((disk() / "From" / "doc").string(), (disk() / "To").string());
  EXPECT_EQ(ReadText(disk() / "To" / "._doc"), kUsersText);
  if (withMetadata) {
    EXPECT_EQ(err, dupFNErr);
    EXPECT_FALSE(fs::exists(disk() / "To" / "doc")) << "a copy without its metadata was made";
  } else {
    EXPECT_EQ(err, noErr);
    EXPECT_EQ(ReadText(disk() / "To" / "doc"), "data");
  }
}

INSTANTIATE_TEST_SUITE_P(Copies, SidecarGuardCopy, ::testing::Bool(), [](const auto& info) {
  return info.param ? "WithMetadata" : "WithoutMetadata";
});

// Clearing metadata that is not there has nothing to write: the user's file stays too.
TEST_F(FilesTest, ClearingAnEmptyResourceForkKeepsAUsersFile) {
  Touch(disk() / "doc", "data");
  Touch(disk() / "._doc", kUsersText);
  FSSpec doc = MustSpec(":doc");
  FSRef ref;
  ASSERT_EQ(FSpMakeFSRef(&doc, &ref), noErr);
  HFSUniStr255 forkName;
  ASSERT_EQ(FSGetResourceForkName(&forkName), noErr);
  EXPECT_EQ(FSDeleteFork(&ref, forkName.length, forkName.unicode), noErr);
  EXPECT_EQ(ReadText(disk() / "._doc"), kUsersText);
}

// A sidecar left behind by an item another program deleted.
class OrphanSidecar : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    Touch(disk() / "gone");
    FSSpec gone = MustSpec(":gone");
    FInfo info{};
    ASSERT_EQ(FSpGetFInfo(&gone, &info), noErr);
    info.fdFlags |= kIsInvisible;
    info.fdType = 'OLD ';
    ASSERT_EQ(FSpSetFInfo(&gone, &info), noErr);
    ASSERT_EQ(unlink((disk() / "gone").c_str()), 0);
    ASSERT_TRUE(fs::exists(disk() / "._gone"));
  }
  FInfo InfoOf(const std::string& partial) {
    FSSpec spec = MustSpec(partial);
    FInfo info{};
    EXPECT_EQ(FSpGetFInfo(&spec, &info), noErr);
    return info;
  }
};

TEST_F(OrphanSidecar, ARenamedItemDoesNotTakeItOver) {
  Touch(disk() / "doc");
  FSSpec doc = MustSpec(":doc");
  ASSERT_EQ(FSpRename(&doc, P("gone").data()), noErr);
  FInfo info = InfoOf(":gone");
  EXPECT_EQ(info.fdFlags & kIsInvisible, 0);
  EXPECT_EQ(info.fdType, 0u);
  EXPECT_FALSE(fs::exists(disk() / "._gone"));
}

TEST_F(OrphanSidecar, ANewItemDoesNotTakeItOver) {
  FSSpec spec{};
  ASSERT_EQ(Spec(":gone", &spec), fnfErr);
  ASSERT_EQ(FSpCreate(&spec, 0, 0, smSystemScript), noErr);
  FInfo info = InfoOf(":gone");
  EXPECT_EQ(info.fdFlags & kIsInvisible, 0);
  EXPECT_EQ(info.fdType, 0u);
}

}  // namespace
}  // namespace tb::test
