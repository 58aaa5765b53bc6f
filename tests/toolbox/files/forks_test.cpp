// Forks: reading and writing data and resource forks, positions, sharing, whole replacement.
#include <sys/stat.h>

#include "tests/toolbox/files/files_fixture.h"
#include "toolbox/files/appledouble.h"
#include "toolbox/files/fork_replace.h"

namespace tb::test {
namespace {

namespace fs = std::filesystem;

// Each test starts with an empty file "doc" at the disk root and spec_ naming it.
class Forks : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    Touch(disk() / "doc");
    spec_ = MustSpec(":doc");
  }
  // Rewinds, then asks for 1000 bytes. A shorter fork ends in eofErr and count comes back as the
  // bytes actually read, which trims the string. The mark is left at the fork's end.
  std::string ReadAll(SInt16 refNum) {
    EXPECT_EQ(SetFPos(refNum, fsFromStart, 0), noErr);
    std::string out(1000, '\0');
    long count = static_cast<long>(out.size());
    EXPECT_EQ(FSRead(refNum, &count, out.data()), eofErr);
    out.resize(static_cast<size_t>(count));
    return out;
  }
  FSSpec spec_{};
};

TEST_F(Forks, DataForkReadsWritesAndPositions) {
  SInt16 refNum = 0;
  ASSERT_EQ(FSpOpenDF(&spec_, fsRdWrPerm, &refNum), noErr);
  long count = 11;
  ASSERT_EQ(FSWrite(refNum, &count, "hello world"), noErr);
  long value = 0;
  ASSERT_EQ(GetEOF(refNum, &value), noErr);
  EXPECT_EQ(value, 11);
  ASSERT_EQ(GetFPos(refNum, &value), noErr);
  EXPECT_EQ(value, 11);
  EXPECT_EQ(ReadAll(refNum), "hello world");
  // From logical EOF minus 5 on the 11-byte fork, the mark lands at 6, where "world" begins.
  EXPECT_EQ(SetFPos(refNum, fsFromLEOF, -5), noErr);
  char five[5];
  count = 5;
  EXPECT_EQ(FSRead(refNum, &count, five), noErr);
  EXPECT_EQ(std::string(five, 5), "world");
  // The read left the mark at 11, the EOF, so one past it is eofErr. A negative position from the
  // start is posErr instead.
  EXPECT_EQ(SetFPos(refNum, fsFromMark, 1), eofErr);
  EXPECT_EQ(SetFPos(refNum, fsFromStart, -1), posErr);
  ASSERT_EQ(SetEOF(refNum, 5), noErr);
  EXPECT_EQ(ReadAll(refNum), "hello");
  ASSERT_EQ(FSClose(refNum), noErr);
  // Once closed, the refNum is stale: closing or reading it again gives rfNumErr.
  EXPECT_EQ(FSClose(refNum), rfNumErr);
  count = 1;
  EXPECT_EQ(FSRead(refNum, &count, five), rfNumErr);
}

TEST_F(Forks, OneWriterManyReaders) {
  SInt16 writer = 0, reader = 0, second = 0;
  ASSERT_EQ(FSpOpenDF(&spec_, fsRdWrPerm, &writer), noErr);
  // A second writer is refused while the first holds write access, yet a reader may still open.
  // That reader then can't write.
  EXPECT_EQ(FSpOpenDF(&spec_, fsWrPerm, &second), opWrErr);
  ASSERT_EQ(FSpOpenDF(&spec_, fsRdPerm, &reader), noErr);
  long count = 1;
  EXPECT_EQ(FSWrite(reader, &count, "x"), wrPermErr);
  FSClose(reader);
  FSClose(writer);
}

TEST_F(Forks, ResourceForkLivesInTheSidecar) {
  FSRef ref = Ref(disk() / "doc");
  HFSUniStr255 forkName{};
  ASSERT_EQ(FSGetResourceForkName(&forkName), noErr);
  SInt16 refNum = 0;
  ASSERT_EQ(FSOpenFork(&ref, forkName.length, forkName.unicode, fsRdWrPerm, &refNum), noErr);
  // Opening the resource fork alone makes no sidecar; the first write creates it.
  EXPECT_FALSE(fs::exists(disk() / "._doc"));  // nothing written yet
  long count = 4;
  ASSERT_EQ(FSWrite(refNum, &count, "RSRC"), noErr);
  auto sidecar = ReadBytes(disk() / "._doc");
  // 82 bytes of minimal sidecar layout plus the 4 resource-fork bytes, which sit at its end.
  ASSERT_EQ(sidecar.size(), 86u);
  EXPECT_EQ(std::string(sidecar.end() - 4, sidecar.end()), "RSRC");
  EXPECT_EQ(ReadAll(refNum), "RSRC");

  CInfoPBRec pb{};
  Str name = P("doc");
  pb.hFileInfo.ioNamePtr = name.data();
  pb.hFileInfo.ioVRefNum = kVantorelSystemDiskVRefNum;
  pb.hFileInfo.ioDirID = fsRtDirID;
  ASSERT_EQ(PBGetCatInfoSync(&pb), noErr);
  // The resource fork length comes from the sidecar, while the data fork is still the empty file.
  EXPECT_EQ(SInt32{pb.hFileInfo.ioFlRLgLen}, 4);
  EXPECT_EQ(SInt32{pb.hFileInfo.ioFlLgLen}, 0);
  ASSERT_EQ(FSClose(refNum), noErr);

  // Deleting the only fork the sidecar held removes the sidecar file. An unknown fork name is
  // errFSForkNotFound.
  ASSERT_EQ(FSDeleteFork(&ref, forkName.length, forkName.unicode), noErr);
  EXPECT_FALSE(fs::exists(disk() / "._doc"));
  UniChar bogus[] = {'x'};
  EXPECT_EQ(FSOpenFork(&ref, 1, bogus, fsRdPerm, &refNum), errFSForkNotFound);
}

TEST_F(Forks, ReplaceForkContentsRewritesWholeForks) {
  FInfo info{};
  info.fdType = 'rsrc';
  // Finder info is set first, so the sidecar already holds it when the resource fork is replaced.
  ASSERT_EQ(FSpSetFInfo(&spec_, &info), noErr);
  SInt16 rsrc = 0, data = 0;
  ASSERT_EQ(FSpOpenRF(&spec_, fsRdWrPerm, &rsrc), noErr);
  long count = 10;
  ASSERT_EQ(FSWrite(rsrc, &count, "0123456789"), noErr);
  // The 10 bytes become 3, and the mark moves to the new end, 3.
  ASSERT_EQ(tb::files::ReplaceForkContents(rsrc, "new", 3), noErr);
  long mark = 0;
  ASSERT_EQ(GetFPos(rsrc, &mark), noErr);
  EXPECT_EQ(mark, 3);
  EXPECT_EQ(ReadAll(rsrc), "new");
  auto decoded = tb::files::appledouble::Decode(ReadBytes(disk() / "._doc"));
  ASSERT_TRUE(decoded);
  // 'rsrc' is stored big-endian, so its last character, 'c', sits at index 3.
  EXPECT_EQ(decoded->finderInfo[3], 'c');  // Finder info kept beside the new fork

  // A mode the default would not give, so the check below shows the replacement file kept it.
  chmod((disk() / "doc").c_str(), 0640);
  ASSERT_EQ(FSpOpenDF(&spec_, fsRdWrPerm, &data), noErr);
  count = 6;
  ASSERT_EQ(FSWrite(data, &count, "longer"), noErr);
  // The 6-byte data fork becomes "ab", and the still-open refNum reads the new content.
  ASSERT_EQ(tb::files::ReplaceForkContents(data, "ab", 2), noErr);
  EXPECT_EQ(ReadAll(data), "ab");
  // Rewritten through a new file that took the name (its ID changes with the inode): the name
  // holds the new bytes and keeps its permissions and Finder info.
  EXPECT_EQ(ReadBytes(disk() / "doc"), std::vector<unsigned char>({'a', 'b'}));
  struct stat st {};
  ASSERT_EQ(stat((disk() / "doc").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  FInfo after{};
  ASSERT_EQ(FSpGetFInfo(&spec_, &after), noErr);
  EXPECT_EQ(after.fdType, static_cast<OSType>('rsrc'));
  SInt16 reader = 0;
  ASSERT_EQ(FSpOpenDF(&spec_, fsRdPerm, &reader), noErr);
  // Replacement needs write access: a read-only refNum gives wrPermErr, and a number that was
  // never opened gives rfNumErr.
  EXPECT_EQ(tb::files::ReplaceForkContents(reader, "x", 1), wrPermErr);
  EXPECT_EQ(tb::files::ReplaceForkContents(999, "x", 1), rfNumErr);
  FSClose(reader);
  FSClose(data);
  FSClose(rsrc);
}

}  // namespace
}  // namespace tb::test
