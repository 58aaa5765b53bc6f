// Writing a resource file is one whole rewrite of its fork, whether the map lives in the
// resource fork (the sidecar) or in a data fork: a write that fails midway or a writer killed
// at any moment leaves the old file or the new one, and a failure is reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <PascalStrings.h>
#include <Resources.h>
#include "tests/support/rewrite_trials.h"
#include "tests/support/temp_system_disk.h"
#include "toolbox/core/memory.h"
#include "toolbox/resources/resource_map.h"
#include "toolbox/resources/resource_open.h"

namespace tb::resources {
namespace {

using Bytes = std::vector<unsigned char>;
namespace fs = std::filesystem;

struct MapPlace {
  const char* name;
  bool inDataFork;
  const char* format;  // as the kill campaign's table names it
};

class ResourceRewrite : public tb::test::TempSystemDisk,
                        public ::testing::WithParamInterface<MapPlace> {
 protected:
  void SetUp() override {
    TempSystemDisk::SetUp();
    path_ = disk() / "Notes.rsrc";
    if (GetParam().inDataFork) {
      auto empty = SerializeResourceFork(EmptyResourceMap()).value();
      tb::test::WriteBytes(path_, empty);
    } else {
      tb::test::WriteBytes(path_, {});
      FSSpec spec = Spec();
      FSpCreateResFile(&spec, 'ttxt', 'TEXT', smSystemScript);
      ASSERT_EQ(ResError(), noErr);
    }
    Put(std::string(2000, 'a'));
    old_ = Stored();
  }
  // Where the map lives: the data file, or the sidecar holding the resource fork.
  fs::path StoredPath() const {
    return GetParam().inDataFork ? path_ : disk() / ("._" + path_.filename().string());
  }
  Bytes Stored() const { return tb::test::ReadBytes(StoredPath()); }
  FSSpec Spec() {
    FSSpec spec{};
    EXPECT_EQ(FSMakeFSSpec(kVantorelSystemDiskVRefNum, fsRtDirID, tb::PStr("Notes.rsrc"), &spec),
              noErr);
    return spec;
  }
  SInt16 Open() {
    if (GetParam().inDataFork) return OpenResFileAtPath(path_, fsRdWrPerm);
    FSSpec spec = Spec();
    return FSpOpenResFile(&spec, fsRdWrPerm);
  }
  // Replaces 'TEXT' 128 with `text` and closes the file; ResError afterwards.
  OSErr Put(const std::string& text) {
    SInt16 file = Open();
    if (file == -1) return ResError();
    UseResFile(file);
    if (Handle old = Get1Resource('TEXT', 128)) {
      RemoveResource(old);
      DisposeHandle(old);
    }
    AddResource(NewHandleWith(text.data(), static_cast<Size>(text.size())), 'TEXT', 128,
                tb::PStr("note"));
    OSErr err = ResError();
    CloseResFile(file);
    return err != noErr ? err : ResError();
  }

  fs::path path_;
  Bytes old_;
};

TEST_P(ResourceRewrite, AFailedWriteKeepsTheOldFileAndIsReported) {
  OSErr err = tb::test::RunWithFileSizeLimit(old_.size() + 500,
                                             [&] { return Put(std::string(4000, 'b')); });
  EXPECT_NE(err, noErr);
  EXPECT_EQ(Stored(), old_);
  for (auto& entry : fs::directory_iterator(disk())) {
    EXPECT_EQ(entry.path().filename().string().find("vtmp"), std::string::npos)
        << entry.path().filename() << " left beside the file";
  }
}

TEST_P(ResourceRewrite, AKilledWriterLeavesTheOldFileOrTheNewOne) {
  ASSERT_EQ(Put(std::string(3000, 'b')), noErr);
  const Bytes fresh = Stored();
  tb::test::Rewrite rewrite{GetParam().format,
                            [&] {
                              tb::test::RemoveTemporaryFiles(disk());
                              tb::test::WriteBytes(StoredPath(), old_);
                            },
                            [&] { Put(std::string(3000, 'b')); },
                            [&] { return Stored(); },
                            old_,
                            fresh};
  auto tally = tb::test::RunKillTrials(rewrite);
  EXPECT_EQ(tally.corrupt, 0) << tally.old << " old, " << tally.fresh << " new";
}

const MapPlace kPlaces[] = {
    {"ResourceForkInSidecar", false, "resource-fork"},
    {"MapInDataFork", true, "data-fork-map"},
};
INSTANTIATE_TEST_SUITE_P(Places, ResourceRewrite, ::testing::ValuesIn(kPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tb::resources
