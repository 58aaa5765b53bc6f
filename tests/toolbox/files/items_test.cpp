// Items: creating, locking, busy files, sidecars that follow their items, deleting folders.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "tests/support/child_process.h"
#include "tests/toolbox/files/files_fixture.h"
#include "toolbox/files/sidecar.h"

namespace tb::test {
namespace {

namespace fs = std::filesystem;

// Every test here also gets an empty Dest folder at the root to move items into.
class Items : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    fs::create_directories(disk() / "Dest");
  }
  // Looks up an item by partial path. ioNamePtr is cleared before returning because it points at
  // the local name buffer, which dies with the call.
  CInfoPBRec CatInfo(const std::string& partial) {
    CInfoPBRec pb{};
    Str name = P(partial);
    pb.hFileInfo.ioNamePtr = name.data();
    pb.hFileInfo.ioVRefNum = kVantorelSystemDiskVRefNum;
    pb.hFileInfo.ioDirID = fsRtDirID;
    EXPECT_EQ(PBGetCatInfoSync(&pb), noErr) << partial;
    pb.hFileInfo.ioNamePtr = nullptr;
    return pb;
  }
};

TEST_F(Items, CreateGivesTypeCreatorAndIds) {
  FSSpec spec{};
  // fnfErr still yields an FSSpec that FSpCreate can use to make the file. A second create is
  // dupFNErr.
  ASSERT_EQ(Spec(":new.txt", &spec), fnfErr);
  ASSERT_EQ(FSpCreate(&spec, 'ttxt', 'TEXT', smSystemScript), noErr);
  EXPECT_EQ(FSpCreate(&spec, 'ttxt', 'TEXT', smSystemScript), dupFNErr);
  FInfo info{};
  ASSERT_EQ(FSpGetFInfo(&spec, &info), noErr);
  EXPECT_EQ(info.fdType, 'TEXT');
  EXPECT_EQ(info.fdCreator, 'ttxt');

  FSSpec folder{};
  SInt32 created = 0, viaDirCreate = 0;
  ASSERT_EQ(Spec(":Folder", &folder), fnfErr);
  ASSERT_EQ(FSpDirCreate(&folder, smSystemScript, &created), noErr);
  // The ID FSpDirCreate reports equals the node ID found through the folder's path.
  EXPECT_EQ(UInt32(created), IdOf(disk() / "Folder"));
  // A folder has no FInfo, so this is notAFileErr.
  EXPECT_EQ(FSpGetFInfo(&folder, &info), notAFileErr);
  // The new folder's ID serves as parent, creating Folder/Inner. Repeating the call is dupFNErr.
  ASSERT_EQ(DirCreate(kVantorelSystemDiskVRefNum, created, P("Inner").data(), &viaDirCreate),
            noErr);
  EXPECT_EQ(UInt32(viaDirCreate), IdOf(disk() / "Folder" / "Inner"));
  EXPECT_EQ(DirCreate(kVantorelSystemDiskVRefNum, created, P("Inner").data(), &viaDirCreate),
            dupFNErr);
}

TEST_F(Items, FolderFinderInfoLivesInTheParentsSidecar) {
  fs::create_directory(disk() / "F");
  CInfoPBRec pb = CatInfo(":F");
  // The record CatInfo filled is reused, so fields not set here are written back as they were
  // read.
  pb.dirInfo.ioDrUsrWds.frFlags = kIsInvisible | kHasCustomIcon;
  pb.dirInfo.ioDrUsrWds.frLocation = {10, 20};
  // CatInfo cleared ioNamePtr, so the set call needs a fresh name.
  Str name = P(":F");
  pb.hFileInfo.ioNamePtr = name.data();
  pb.hFileInfo.ioDirID = fsRtDirID;
  ASSERT_EQ(PBSetCatInfoSync(&pb), noErr);
  ASSERT_TRUE(fs::exists(disk() / "._F"));
  auto bytes = ReadBytes(disk() / "._F");
  // The folder's sidecar is the 82-byte minimal layout: Finder info only, with no resource fork.
  ASSERT_EQ(bytes.size(), 82u);
  // Finder info starts at 50. In a folder's layout frFlags follows the 8-byte rect, so its high
  // byte is at 58.
  EXPECT_EQ(bytes[50 + 8], 0x44);  // frFlags, big-endian
  EXPECT_EQ(bytes[50 + 9], 0x00);
  // frLocation starts at 60 with v first; v = 10 fits in its low byte at 61.
  EXPECT_EQ(bytes[50 + 11], 10);  // location v
  EXPECT_EQ(CatInfo(":F").dirInfo.ioDrUsrWds.frFlags, kIsInvisible | kHasCustomIcon);
}

TEST_F(Items, SetCatalogInfoWritesFinderInfoAndLock) {
  Touch(disk() / "doc", "x");
  FSRef ref = Ref(disk() / "doc");
  FSCatalogInfo info{};
  FInfo finder{};
  finder.fdType = 'APPL';
  finder.fdCreator = 'Vtrl';
  finder.fdFlags = kHasBundle;
  // FSCatalogInfo keeps Finder info as raw bytes, so FInfo is copied in and out with memcpy.
  std::memcpy(info.finderInfo, &finder, sizeof finder);
  info.nodeFlags = kFSNodeLockedMask;
  ASSERT_EQ(FSSetCatalogInfo(&ref, kFSCatInfoFinderInfo | kFSCatInfoNodeFlags, &info), noErr);
  // Valence can't be set, so a bitmap asking for it is rejected whole.
  EXPECT_EQ(FSSetCatalogInfo(&ref, kFSCatInfoValence, &info), errFSBadInfoBitmap);

  FSCatalogInfo back{};
  ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo | kFSCatInfoNodeFlags, &back, nullptr,
                             nullptr, nullptr),
            noErr);
  FInfo got{};
  std::memcpy(&got, back.finderInfo, sizeof got);
  EXPECT_EQ(got.fdType, 'APPL');
  EXPECT_EQ(got.fdCreator, 'Vtrl');
  EXPECT_EQ(got.fdFlags, kHasBundle);
  EXPECT_EQ(back.nodeFlags & kFSNodeLockedMask, kFSNodeLockedMask);
  auto stored = ReadBytes(disk() / "._doc");
  ASSERT_EQ(stored.size(), 82u);
  // Type and creator, 4 bytes each, fill sidecar offsets 50 through 57.
  EXPECT_EQ(std::string(stored.begin() + 50, stored.begin() + 58), "APPLVtrl");
}

// label names the test instance; folder picks a directory instead of a file.
struct LockCase {
  const char* label;
  bool folder;
};

class Locks : public Items, public ::testing::WithParamInterface<LockCase> {};

TEST_P(Locks, LockedItemRefusesChangesUntilUnlocked) {
  fs::path path = disk() / "item";
  // Both branches are cast to void so the conditional expression has one type.
  GetParam().folder ? (void)fs::create_directory(path) : Touch(path, "data");
  FSSpec spec = MustSpec(":item"), dest = MustSpec(":Dest");
  ASSERT_EQ(FSpSetFLock(&spec), noErr);
  EXPECT_TRUE(CatInfo(":item").hFileInfo.ioFlAttrib & kioFlAttribLockedMask);
  FSRef ref = Ref(path);
  FSCatalogInfo info{};
  ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNodeFlags, &info, nullptr, nullptr, nullptr), noErr);
  EXPECT_TRUE(info.nodeFlags & kFSNodeLockedMask);
  struct stat st;
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  if (GetParam().folder) {
    // The folder's write bit stays, so its lock is kept only in its sidecar, which is why ._item
    // must exist.
    EXPECT_NE(st.st_mode & 0200, 0u);  // a folder's contents stay changeable
    EXPECT_TRUE(fs::exists(disk() / "._item"));
  } else {
    EXPECT_EQ(st.st_mode & 0222, 0u);  // read-only for other programs too
    SInt16 refNum = 0;
    // A locked file can't be opened for writing: permErr.
    EXPECT_EQ(FSpOpenDF(&spec, fsRdWrPerm, &refNum), permErr);
  }
  // Rename, move and delete are each refused with fLckdErr, and the item stays in place.
  EXPECT_EQ(FSpRename(&spec, P("renamed").data()), fLckdErr);
  EXPECT_EQ(FSpCatMove(&spec, &dest), fLckdErr);
  EXPECT_EQ(FSpDelete(&spec), fLckdErr);
  EXPECT_TRUE(fs::exists(path));

  HParamBlockRec pb{};
  Str name = P("item");
  pb.fileParam.ioNamePtr = name.data();
  pb.fileParam.ioVRefNum = kVantorelSystemDiskVRefNum;
  pb.fileParam.ioDirID = fsRtDirID;
  // Unlocks by name through the parameter block. The file case restores write bits, and the folder
  // case drops the sidecar.
  ASSERT_EQ(PBHRstFLockSync(&pb), noErr);
  EXPECT_FALSE(CatInfo(":item").hFileInfo.ioFlAttrib & kioFlAttribLockedMask);
  EXPECT_FALSE(fs::exists(disk() / "._item"));  // nothing left worth a sidecar
  EXPECT_EQ(FSpRename(&spec, P("renamed").data()), noErr);
}

// Runs the lock test once for a file and once for a folder, each named by its label.
INSTANTIATE_TEST_SUITE_P(FilesAndFolders, Locks,
                         ::testing::Values(LockCase{"File", false}, LockCase{"Folder", true}),
                         [](const auto& info) { return info.param.label; });

TEST_F(Items, FileWithAnOpenForkIsBusy) {
  Touch(disk() / "busy", "data");
  FSSpec spec = MustSpec(":busy");
  SInt16 refNum = 0;
  // An open resource fork alone is enough to make the file busy.
  ASSERT_EQ(FSpOpenRF(&spec, fsRdPerm, &refNum), noErr);
  EXPECT_EQ(FSpDelete(&spec), fBsyErr);
  ASSERT_EQ(FSClose(refNum), noErr);

  // Another process holding the data fork open keeps the file busy for this one.
  int toParent[2], toChild[2];
  // toParent carries the child's readiness, and toChild the go-ahead to exit. The child blocks
  // reading toChild, so its fork stays open while the parent tries to delete.
  ASSERT_EQ(pipe(toParent), 0);
  ASSERT_EQ(pipe(toChild), 0);
  pid_t child = fork();
  if (child == 0) {
    SInt16 childRef = 0;
    // The child sends 'y' only if its open succeeded, so a failed open makes the parent's check
    // fail instead of testing nothing.
    char ready = FSpOpenDF(&spec, fsRdPerm, &childRef) == noErr ? 'y' : 'n', done;
    (void)!write(toParent[1], &ready, 1);
    (void)!read(toChild[0], &done, 1);
    // _exit leaves the forked copy without running the test framework's exit handlers or
    // destructors.
    _exit(0);
  }
  char ready = 0;
  ASSERT_EQ(read(toParent[0], &ready, 1), 1);
  // Deletion is tried only after the child truly holds the fork.
  ASSERT_EQ(ready, 'y');
  EXPECT_EQ(FSpDelete(&spec), fBsyErr);
  (void)!write(toChild[1], "x", 1);
  // Once the child has exited its fork is closed, so the next delete must succeed.
  waitpid(child, nullptr, 0);
  EXPECT_EQ(FSpDelete(&spec), noErr);
  EXPECT_FALSE(fs::exists(disk() / "busy"));
}

// Any kind of lock another program holds on a file keeps it busy; the moment that program
// lets go, the file can be deleted (no answer from before the release is reused).
TEST_F(Items, FileLockedByAnotherProgramIsBusyUntilReleased) {
  // command 0: flock; else the fcntl command of a whole-file read lock.
  const struct {
    const char* kind;
    int command;
  } kLocks[] = {{"flock", 0}, {"POSIX", F_SETLK}, {"open file description", F_OFD_SETLK}};
  // Takes a shared lock on fd: flock, or a zeroed struct flock. l_start and l_len of 0 cover the
  // whole file as a read lock.
  auto take = [](int fd, int command) {
    if (command == 0) return flock(fd, LOCK_SH);
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    return fcntl(fd, command, &lock);
  };
  // Each lock kind gets a freshly written file, since the previous pass deleted its own.
  for (const auto& lock : kLocks) {
    SCOPED_TRACE(lock.kind);
    Touch(disk() / "held", "data");
    FSSpec spec = MustSpec(":held");
    std::string path = (disk() / "held").string();
    ChildProcess holder;
    // The child's body returns 0 only if it opened and locked the file, and Start is expected to
    // report that 0.
    ASSERT_EQ(holder.Start([&] {
      int fd = open(path.c_str(), O_RDONLY);
      return fd >= 0 && take(fd, lock.command) == 0 ? 0 : 1;
    }),
              0);
    EXPECT_EQ(FSpDelete(&spec), fBsyErr);
    // Stopping the holder releases its lock. The next delete must see the release, not reuse the
    // earlier fBsyErr.
    holder.Stop();
    EXPECT_EQ(FSpDelete(&spec), noErr);
    EXPECT_FALSE(fs::exists(disk() / "held"));
  }
}

TEST_F(Items, SidecarFollowsRenameMoveAndDelete) {
  Touch(disk() / "a", "data");
  FSSpec spec = MustSpec(":a");
  FInfo info{};
  info.fdType = 'TEXT';
  // Setting Finder info is what creates ._a.
  ASSERT_EQ(FSpSetFInfo(&spec, &info), noErr);
  ASSERT_TRUE(fs::exists(disk() / "._a"));

  // Renaming moves the sidecar along with the name.
  ASSERT_EQ(FSpRename(&spec, P("b").data()), noErr);
  EXPECT_FALSE(fs::exists(disk() / "._a"));
  EXPECT_TRUE(fs::exists(disk() / "._b"));

  FSSpec moved = MustSpec(":b"), dest = MustSpec(":Dest");
  // Moving into Dest takes the sidecar too, and the Finder info reads back from the new place.
  ASSERT_EQ(FSpCatMove(&moved, &dest), noErr);
  EXPECT_TRUE(fs::exists(disk() / "Dest" / "b"));
  EXPECT_TRUE(fs::exists(disk() / "Dest" / "._b"));
  EXPECT_FALSE(fs::exists(disk() / "._b"));
  FSSpec inDest = MustSpec(":Dest:b");
  ASSERT_EQ(FSpGetFInfo(&inDest, &info), noErr);
  EXPECT_EQ(info.fdType, 'TEXT');

  Touch(disk() / "b");
  FSSpec clash = MustSpec(":b");
  // A b already in Dest is dupFNErr, and moving a folder into itself is badMovErr.
  EXPECT_EQ(FSpCatMove(&clash, &dest), dupFNErr);
  EXPECT_EQ(FSpCatMove(&dest, &dest), badMovErr);

  // Deleting removes the item and its sidecar together.
  ASSERT_EQ(FSpDelete(&inDest), noErr);
  EXPECT_FALSE(fs::exists(disk() / "Dest" / "b"));
  EXPECT_FALSE(fs::exists(disk() / "Dest" / "._b"));
}

// Linux names hold 255 bytes, so "._name" holds two fewer: an item with metadata keeps its
// name rather than lose the metadata; one without any takes the longer name.
TEST_F(Items, RenameRefusedWhenTheSidecarCouldNotFollow) {
  Touch(disk() / "a", "data");
  FSSpec spec = MustSpec(":a");
  FInfo info{};
  info.fdType = 'TEXT';
  ASSERT_EQ(FSpSetFInfo(&spec, &info), noErr);
  FSRef ref = Ref(disk() / "a");
  // With Finder info present, names of 254 and 255 bytes need sidecar names of 256 and 257 bytes,
  // over the 255 limit. Both renames are refused with bdNamErr and nothing changes.
  for (size_t length : {254, 255}) {
    std::u16string name(length, u'n');
    EXPECT_EQ(
        FSRenameUnicode(&ref, length, reinterpret_cast<const UniChar*>(name.data()), 0, nullptr),
        bdNamErr);
    EXPECT_TRUE(fs::exists(disk() / "a"));
    EXPECT_FALSE(fs::exists(disk() / std::string(length, 'n')));
    ASSERT_EQ(FSpGetFInfo(&spec, &info), noErr);
    EXPECT_EQ(info.fdType, 'TEXT');
  }
  // 253 bytes gives a 255-byte sidecar name, which just fits.
  std::u16string fits(253, u'n');
  EXPECT_EQ(FSRenameUnicode(&ref, 253, reinterpret_cast<const UniChar*>(fits.data()), 0, nullptr),
            noErr);
  EXPECT_TRUE(fs::exists(disk() / ("._" + std::string(253, 'n'))));

  Touch(disk() / "plain");
  FSRef plain = Ref(disk() / "plain");
  // "plain" has no sidecar, so the full 255 bytes are allowed.
  std::u16string longest(255, u'p');
  EXPECT_EQ(
      FSRenameUnicode(&plain, 255, reinterpret_cast<const UniChar*>(longest.data()), 0, nullptr),
      noErr);
  EXPECT_TRUE(fs::exists(disk() / std::string(255, 'p')));
}

TEST_F(Items, CopiedItemGetsTheSidecar) {
  Touch(disk() / "orig", "x");
  FSSpec spec = MustSpec(":orig");
  FInfo info{};
  info.fdCreator = 'Vtrl';
  ASSERT_EQ(FSpSetFInfo(&spec, &info), noErr);
  // copy_file copies only this one file, so the separate ._orig must be brought along by
  // CopySidecar.
  fs::copy_file(disk() / "orig", disk() / "Dest" / "copy");
  ASSERT_EQ(tb::files::CopySidecar((disk() / "orig").string(), (disk() / "Dest" / "copy").string()),
            noErr);
  // The copy's sidecar is byte for byte the original's.
  EXPECT_EQ(ReadBytes(disk() / "Dest" / "._copy"), ReadBytes(disk() / "._orig"));
  FSSpec copy = MustSpec(":Dest:copy");
  FInfo got{};
  ASSERT_EQ(FSpGetFInfo(&copy, &got), noErr);
  EXPECT_EQ(got.fdCreator, 'Vtrl');
}

TEST_F(Items, FolderDeletesOnlyWhenItHoldsNoEntries) {
  fs::create_directory(disk() / "Orphans");
  // Orphans holds only a sidecar whose item does not exist.
  WriteBytes(disk() / "Orphans" / "._gone", MinimalAppleDouble());
  fs::create_directory(disk() / "Full");
  Touch(disk() / "Full" / "kept");
  FSSpec orphans = MustSpec(":Orphans"), full = MustSpec(":Full");
  // Full has a real entry, so deleting it is fBsyErr.
  EXPECT_EQ(FSpDelete(&full), fBsyErr);
  // The stray sidecar does not count as an entry: Orphans is deleted, sidecar and all.
  EXPECT_EQ(HDelete(kVantorelSystemDiskVRefNum, fsRtDirID, P("Orphans").data()), noErr);
  EXPECT_FALSE(fs::exists(disk() / "Orphans"));
  // The spec made before deletion now names nothing.
  EXPECT_EQ(FSpDelete(&orphans), fnfErr);
}

}  // namespace
}  // namespace tb::test
