// Deleting a folder stays inside its tree: a symbolic link is removed, never followed, and a
// file system mounted inside the folder stops the deletion before anything in it goes.
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "plugin/info/item_operations.h"
#include "tests/support/info_fixture.h"
#include "tests/support/temp_system_disk.h"

namespace {

namespace fs = std::filesystem;

class DeleteBounds : public tb::test::InfoFixture {
 protected:
  // A folder outside the system disk with one file in it, which no deletion may reach.
  fs::path Outside() {
    fs::path outside = root() / "outside";
    fs::create_directories(outside / "deep");
    tb::test::WriteText(outside / "keep.txt", "keep");
    tb::test::WriteText(outside / "deep" / "also.txt", "also");
    return outside;
  }
};

TEST_F(DeleteBounds, LinksInsideTheFolderAreRemovedNotFollowed) {
  FSSpec top = MakeFolder("Users/Shared/Top");
  MakeFile("Users/Shared/Top/a.txt", "a");
  MakeFolder("Users/Shared/Top/Sub");
  fs::path outside = Outside();
  fs::create_directory_symlink(outside, disk() / "Users/Shared/Top/Sub/out");
  fs::create_directory_symlink(outside / "deep", disk() / "Users/Shared/Top/deep");

  EXPECT_EQ(DeleteInfoItem(&top), noErr);
  EXPECT_FALSE(fs::exists(fs::symlink_status(disk() / "Users/Shared/Top")));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  EXPECT_TRUE(fs::exists(outside / "deep" / "also.txt"));
}

TEST_F(DeleteBounds, ShownLinkToAFolderGoesAloneWithoutItsTarget) {
  fs::path outside = Outside();
  MakeFolder("Users/Shared");
  fs::create_directory_symlink(outside, disk() / "Users/Shared/link");
  FSSpec link = SpecOf(disk() / "Users/Shared/link");

  EXPECT_EQ(DeleteInfoItem(&link), noErr);
  EXPECT_FALSE(fs::exists(fs::symlink_status(disk() / "Users/Shared/link")));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  EXPECT_TRUE(fs::exists(outside / "deep" / "also.txt"));
}

// A tmpfs mounted inside the folder, in a child with a mount namespace of its own (so the mount
// never shows outside the test); the child reports what deleting found.
TEST_F(DeleteBounds, MountedFileSystemInsideStopsTheDeletion) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
  FSSpec top = MakeFolder("Users/Shared/Top");
  FSSpec mountPoint = MakeFolder("Users/Shared/Top/Sub/Mounted");
  fs::path mounted = disk() / "Users/Shared/Top/Sub/Mounted";

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
        mount("tmpfs", mounted.c_str(), "tmpfs", 0, "size=1m") != 0) {
      _exit(77);
    }
    tb::test::WriteText(mounted / "precious.txt", "on another file system");
    int code = 0;
    if (DeleteInfoItem(&top) != fBsyErr) code |= 1;
    if (!fs::exists(mounted / "precious.txt")) code |= 2;
    if (DeleteInfoItem(&mountPoint) != fBsyErr) code |= 4;
    if (!fs::exists(mounted / "precious.txt")) code |= 8;
    umount2(mounted.c_str(), MNT_DETACH);
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "deleting the folder did not stop at the mount";
  EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "a file on the mounted file system was deleted";
  EXPECT_EQ(WEXITSTATUS(status) & 4, 0) << "the mount point itself was not refused";
  EXPECT_EQ(WEXITSTATUS(status) & 8, 0) << "deleting the mount point emptied it";
  EXPECT_TRUE(fs::exists(mounted));
}

}  // namespace
