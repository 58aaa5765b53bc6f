// What writers killed in the middle of a rewrite leave: their hidden temporary files, which the
// next rewrite in the same folder removes once nobody holds them and they have sat unchanged a
// minute, leaving alone a living writer's file and anything that only looks like one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include <Files.h>
#include "tests/support/child_process.h"
#include "tests/toolbox/files/files_fixture.h"
#include "toolbox/files/temporary_files.h"

namespace tb::files {
namespace {

namespace fs = std::filesystem;

class LeftTemporaries : public tb::test::FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    fs::create_directories(folder());
    Touch(folder() / "doc", "data");
  }
  fs::path folder() const { return disk() / "Work"; }

  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (auto& entry : fs::directory_iterator(folder())) names.insert(entry.path().filename());
    return names;
  }

  // A writer of "doc" in another process that makes its temporary file and stops there; the
  // name it made.
  std::string StartWriter(tb::test::ChildProcess& child) {
    std::set<std::string> before = Names();
    std::string path = (folder() / "doc").string();
    EXPECT_EQ(child.Start([path] {
      static Fd held;  // open while the child lives, as during a write
      std::string temp;
      return static_cast<int>(MakeTempBeside(path, &temp, &held));
    }),
              noErr);
    for (const std::string& name : Names()) {
      if (!before.count(name)) return name;
    }
    ADD_FAILURE() << "the writer made no file";
    return "";
  }

  // As if the file had been left this long ago.
  void Age(const std::string& name, int seconds) {
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, (folder() / name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }

  void Rewrite() {
    FSSpec spec = MustSpec(":Work:doc");
    FInfo info{};
    ASSERT_EQ(FSpGetFInfo(&spec, &info), noErr);
    info.fdType = 'TEXT';
    ASSERT_EQ(FSpSetFInfo(&spec, &info), noErr);  // rewrites the sidecar beside it
  }
};

TEST_F(LeftTemporaries, TheNextRewriteRemovesWhatDeadWritersLeft) {
  const int old = kStaleTemporarySeconds + 60;
  tb::test::ChildProcess dead, recent, living;
  std::string deadName = StartWriter(dead);
  std::string recentName = StartWriter(recent);
  std::string livingName = StartWriter(living);
  dead.Kill();
  recent.Kill();
  Age(deadName, old);
  Age(livingName, old);  // a slow writer: old, but held

  // Names of the same shape that are no temporary file, or no file.
  const std::set<std::string> lookAlikes = {".doc.vtmp-abc", "doc.vtmp-ABC123", ".doc.vtmp-AB_123"};
  for (const std::string& name : lookAlikes) {
    Touch(folder() / name);
    Age(name, old);
  }
  fs::create_directory(folder() / ".dir.vtmp-ABC123");
  Age(".dir.vtmp-ABC123", old);

  Rewrite();

  std::set<std::string> names = Names();
  EXPECT_FALSE(names.count(deadName)) << deadName;
  EXPECT_TRUE(names.count(recentName)) << "younger than a minute: " << recentName;
  EXPECT_TRUE(names.count(livingName)) << "its writer lives: " << livingName;
  for (const std::string& name : lookAlikes) EXPECT_TRUE(names.count(name)) << name;
  EXPECT_TRUE(names.count(".dir.vtmp-ABC123"));
  EXPECT_TRUE(names.count("._doc"));
}

}  // namespace
}  // namespace tb::files
