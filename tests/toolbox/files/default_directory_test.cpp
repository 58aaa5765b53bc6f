// The default directory (volume 0, directory 0) is the folder holding the running executable.
#include <gtest/gtest.h>

#include <filesystem>

#include <Files.h>
#include <PascalStrings.h>
#include "tests/support/temp_system_disk.h"

namespace {

namespace fs = std::filesystem;

// The default directory is volume 0, directory 0. Looking up the executable's own name there
// succeeds only if that default is the executable's folder.
class DefaultDirectory : public tb::test::TempSystemDisk {
 protected:
  // On Linux /proc/self/exe is a symlink to the running binary, so reading it gives the full path
  // that resolved paths are compared against.
  fs::path exe_ = fs::read_symlink("/proc/self/exe");
  // The executable's name as a Pascal string.
  const unsigned char* ExeName() {
    // Rewrites name_ on each call, bounded by its 256 bytes. The returned pointer is valid for the
    // fixture's lifetime.
    tb::SetPascal(name_, sizeof name_, exe_.filename().string());
    return name_;
  }
  Str255 name_;
};

TEST_F(DefaultDirectory, NamesTheRunningExecutableBesideIt) {
  FSSpec spec;
  ASSERT_EQ(FSMakeFSSpec(0, 0, ExeName(), &spec), noErr);
  FSRef ref;
  ASSERT_EQ(FSpMakeFSRef(&spec, &ref), noErr);
  UInt8 path[1024];
  ASSERT_EQ(FSRefMakePath(&ref, path, sizeof path), noErr);
  // The round trip from FSSpec to FSRef to POSIX path must land on the executable itself.
  EXPECT_EQ(fs::path(reinterpret_cast<char*>(path)), exe_);
  // A name that is not there gives fnfErr, in the same folder.
  FSSpec missing;
  EXPECT_EQ(FSMakeFSSpec(0, 0, tb::PStr("no such program"), &missing), fnfErr);
  // A lookup that fails with fnfErr still fills parID, so both specs must name the same parent
  // folder.
  SInt32 missingParent = missing.parID, parent = spec.parID;
  EXPECT_EQ(missingParent, parent);
}

TEST_F(DefaultDirectory, CatalogInformationOfTheDirectoryItself) {
  FSSpec spec;
  ASSERT_EQ(FSMakeFSSpec(0, 0, ExeName(), &spec), noErr);
  CInfoPBRec pb{};
  Str255 name = {0};
  pb.dirInfo.ioNamePtr = name;
  pb.dirInfo.ioVRefNum = 0;
  pb.dirInfo.ioDrDirID = 0;
  // A negative index asks about the directory named by ioDrDirID itself, not an entry in it. With
  // ID 0 that is the default directory, and its name comes back in name.
  pb.dirInfo.ioFDirIndex = -1;
  ASSERT_EQ(PBGetCatInfoSync(&pb), noErr);
  SInt32 folder = pb.dirInfo.ioDrDirID, parent = spec.parID;
  EXPECT_EQ(folder, parent);
  EXPECT_EQ(tb::PascalView(name), exe_.parent_path().filename().string());
}

TEST_F(DefaultDirectory, AVolumeOrFolderGivenStillCounts) {
  tb::test::WriteText(disk() / "Top.txt", "x");
  FSSpec spec;
  // A zero volume with the root ID, or the disk's volume with directory 0, still resolves to the
  // disk root.
  EXPECT_EQ(FSMakeFSSpec(0, fsRtDirID, tb::PStr("Top.txt"), &spec), noErr);
  EXPECT_EQ(FSMakeFSSpec(kVantorelSystemDiskVRefNum, 0, tb::PStr("Top.txt"), &spec), noErr);
  // With both zero the lookup goes to the executable's folder, not the disk root where Top.txt
  // lives.
  EXPECT_EQ(FSMakeFSSpec(0, 0, tb::PStr("Top.txt"), &spec), fnfErr);
}

}  // namespace
