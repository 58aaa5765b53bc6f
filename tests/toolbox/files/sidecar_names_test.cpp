// Names of the sidecar's shape ("._name"): no new item takes one, and only a regular file holding
// AppleDouble is a sidecar; any other entry of that shape is an item the user sees and handles.
// Sidecars of long names: their temporary file must fit the name limit too.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/toolbox/files/files_fixture.h"

namespace tb::test {
namespace {

namespace fs = std::filesystem;

// Fixture with an empty "Box" folder under disk(). Listing shows Box as the toolbox sees it;
// OnDisk shows it as the host file system holds it, sidecars included.
class SidecarNames : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    fs::create_directories(disk() / "Box");
  }
  // The toolbox names of Box's entries, by index.
  std::vector<std::string> Listing() {
    FSSpec box = MustSpec(":Box");
    CInfoPBRec pb{};
    pb.hFileInfo.ioVRefNum = box.vRefNum;
    pb.hFileInfo.ioDirID = box.parID;
    pb.hFileInfo.ioNamePtr = box.name;
    // With ioFDirIndex left at 0, this call finds Box by its name in its parent. That gives Box's
    // own directory ID, used for the index walk.
    EXPECT_EQ(PBGetCatInfoSync(&pb), noErr);
    SInt32 id = pb.dirInfo.ioDrDirID;
    std::vector<std::string> names;
    for (SInt16 i = 1;; ++i) {
      Str255 name;
      CInfoPBRec walk{};
      walk.hFileInfo.ioNamePtr = name;
      walk.hFileInfo.ioVRefNum = box.vRefNum;
      walk.hFileInfo.ioDirID = id;
      walk.hFileInfo.ioFDirIndex = i;
      // The walk stops at the first error of any kind, which marks the end of the entries. The
      // names are sorted so that comparisons do not depend on entry order.
      if (PBGetCatInfoSync(&walk) != noErr) break;
      names.push_back(FromP(name));
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> OnDisk(const fs::path& folder) {
    std::vector<std::string> names;
    // directory_iterator skips "." and "..", so the result holds only real entries, sorted by
    // name.
    for (auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// What stands at "Box/<name>" before anything happens.
enum class Entry { appleDouble, foreignFile, emptyFile, folder, link };

// isSidecar tells whether the entry made at Box/name must be hidden from the toolbox, as only an
// AppleDouble regular file is.
struct ShapeCase {
  const char* label;
  const char* name;
  Entry entry;
  bool isSidecar;
};

const ShapeCase kShapeCases[] = {
    {"OrphanAppleDouble", "._gone", Entry::appleDouble, true},
    {"ForeignFile", "._lonely", Entry::foreignFile, false},
    {"EmptyFile", "._empty", Entry::emptyFile, false},
    {"RealFolder", "._keep", Entry::folder, false},
    {"LinkToAppleDouble", "._linked", Entry::link, false},
};

class SidecarShapes : public SidecarNames, public ::testing::WithParamInterface<ShapeCase> {
 protected:
  void Make(const std::string& name, Entry entry) {
    fs::path path = disk() / "Box" / name;
    switch (entry) {
      case Entry::appleDouble:
        WriteBytes(path, MinimalAppleDouble());
        break;
      case Entry::foreignFile:
        WriteText(path, "not AppleDouble, the user's own notes");
        break;
      case Entry::emptyFile:
        Touch(path);
        break;
      case Entry::folder:
        fs::create_directory(path);
        Touch(path / "inside");
        break;
      case Entry::link:
        // The link's target holds AppleDouble bytes but sits under root(), outside Box. It differs
        // from the first case only in being a symlink, and Box still has just one entry.
        WriteBytes(root() / "elsewhere", MinimalAppleDouble());
        fs::create_symlink(root() / "elsewhere", path);
        break;
    }
  }
};

TEST_P(SidecarShapes, OnlyAppleDoubleFilesAreHidden) {
  const ShapeCase& c = GetParam();
  Make(c.name, c.entry);
  FSSpec spec{};
  // A sidecar gives fnfErr and an empty listing. Any other entry resolves and is listed under its
  // own name.
  EXPECT_EQ(Spec(std::string(":Box:") + c.name, &spec), c.isSidecar ? fnfErr : noErr);
  EXPECT_EQ(Listing(), c.isSidecar ? std::vector<std::string>{} : std::vector<std::string>{c.name});
  FSRef boxRef = Ref(disk() / "Box");
  FSCatalogInfo info{};
  // The valence is Box's entry count as the toolbox reports it: 0 when the only entry is a
  // sidecar, 1 otherwise.
  ASSERT_EQ(FSGetCatalogInfo(&boxRef, kFSCatInfoValence, &info, nullptr, nullptr, nullptr), noErr);
  EXPECT_EQ(info.valence, c.isSidecar ? 0u : 1u);
}

// Deleting the folder clears away orphan sidecars but keeps (and is kept by) anything else.
TEST_P(SidecarShapes, FolderDeletionRemovesOnlyOrphanSidecars) {
  const ShapeCase& c = GetParam();
  Make(c.name, c.entry);
  FSSpec box = MustSpec(":Box");
  if (c.isSidecar) {
    // An orphan sidecar does not stop the deletion, and the folder disappears from the disk along
    // with it.
    EXPECT_EQ(FSpDelete(&box), noErr);
    EXPECT_FALSE(fs::exists(disk() / "Box"));
  } else {
    EXPECT_EQ(FSpDelete(&box), fBsyErr);
    // symlink_status checks the entry itself, so a link counts as present even if it dangled. The
    // next line checks the link's target only in the link case.
    EXPECT_TRUE(fs::exists(fs::symlink_status(disk() / "Box" / c.name)));
    EXPECT_TRUE(fs::exists(root() / "elsewhere") || c.entry != Entry::link);
  }
}

TEST_P(SidecarShapes, ItemsOfThatShapeCanBeRenamedAndDeleted) {
  const ShapeCase& c = GetParam();
  if (c.isSidecar) GTEST_SKIP() << "a sidecar is no item";
  Make(c.name, c.entry);
  FSSpec spec = MustSpec(std::string(":Box:") + c.name);
  // After the rename, OnDisk must show only "plain", so no sidecar was made or left under either
  // name.
  ASSERT_EQ(FSpRename(&spec, P("plain").data()), noErr);
  EXPECT_EQ(OnDisk(disk() / "Box"), std::vector<std::string>{"plain"});
  FSSpec renamed = MustSpec(":Box:plain");
  if (c.entry == Entry::folder) {
    // A folder entry still holds "inside", so that file is deleted first, before the folder is.
    FSSpec inside = MustSpec(":Box:plain:inside");
    ASSERT_EQ(FSpDelete(&inside), noErr);
  }
  ASSERT_EQ(FSpDelete(&renamed), noErr);
  EXPECT_TRUE(fs::is_empty(disk() / "Box"));
  FSSpec box = MustSpec(":Box");
  EXPECT_EQ(FSpDelete(&box), noErr);
}

INSTANTIATE_TEST_SUITE_P(Entries, SidecarShapes, ::testing::ValuesIn(kShapeCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Every way of naming a new item refuses a sidecar's name and changes nothing.
struct RefusalCase {
  const char* label;
  const char* name;
  // attempt tries to bring name into Box by one route and returns that route's result code.
  OSErr (*attempt)(SidecarNames& test, const std::string& name);
};

OSErr CreateFile(SidecarNames&, const std::string& name) {
  FSSpec spec{};
  // FSMakeFSSpec's result is not checked; FSpCreate's result is what the case compares.
  FSMakeFSSpec(kVantorelSystemDiskVRefNum, fsRtDirID, P(":Box:" + name).data(), &spec);
  return FSpCreate(&spec, 'ttxt', 'TEXT', smSystemScript);
}
OSErr CreateFolder(SidecarNames&, const std::string& name) {
  FSSpec spec{};
  FSMakeFSSpec(kVantorelSystemDiskVRefNum, fsRtDirID, P(":Box:" + name).data(), &spec);
  SInt32 id = 0;
  return FSpDirCreate(&spec, smSystemScript, &id);
}
OSErr RenameSpec(SidecarNames&, const std::string& name) {
  FSSpec spec{};
  // Both rename routes start from the existing Box:doc.txt and try to give it the case's name.
  FSMakeFSSpec(kVantorelSystemDiskVRefNum, fsRtDirID, P(":Box:doc.txt").data(), &spec);
  return FSpRename(&spec, P(name).data());
}
OSErr RenameUnicode(SidecarNames&, const std::string& name) {
  FSSpec spec{};
  FSMakeFSSpec(kVantorelSystemDiskVRefNum, fsRtDirID, P(":Box:doc.txt").data(), &spec);
  FSRef ref{};
  FSpMakeFSRef(&spec, &ref);
  // Each byte of name becomes one UTF-16 unit, which suits the plain ASCII names in the cases
  // below.
  std::u16string unicode(name.begin(), name.end());
  return FSRenameUnicode(&ref, unicode.size(), reinterpret_cast<const UniChar*>(unicode.data()), 0,
                         nullptr);
}

// "._doc.txt" is the sidecar name of doc.txt, whose type the test sets. "._hidden" and "._keep"
// are sidecar-shaped names that no other entry uses.
const RefusalCase kRefusalCases[] = {
    {"CreateFileOnOwnSidecar", "._doc.txt", CreateFile},
    {"CreateFile", "._hidden", CreateFile},
    {"CreateFolder", "._keep", CreateFolder},
    {"RenameOntoOwnSidecar", "._doc.txt", RenameSpec},
    {"RenameToHiddenName", "._hidden", RenameSpec},
    {"RenameUnicodeOntoOwnSidecar", "._doc.txt", RenameUnicode},
    {"RenameUnicodeToHiddenName", "._hidden", RenameUnicode},
};

class SidecarNameRefusals : public SidecarNames,
                            public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SidecarNameRefusals, RefusedWithBadNameAndNothingMoves) {
  Touch(disk() / "Box" / "doc.txt", "text");
  FSSpec doc = MustSpec(":Box:doc.txt");
  FInfo finder{};
  finder.fdType = 'TEXT';
  ASSERT_EQ(FSpSetFInfo(&doc, &finder), noErr);
  // before records Box's host entries. A refused call with bdNamErr must leave them, the toolbox
  // listing and doc.txt's type just as they were.
  auto before = OnDisk(disk() / "Box");
  EXPECT_EQ(GetParam().attempt(*this, GetParam().name), bdNamErr);
  EXPECT_EQ(OnDisk(disk() / "Box"), before);
  EXPECT_EQ(Listing(), std::vector<std::string>{"doc.txt"});
  FInfo back{};
  ASSERT_EQ(FSpGetFInfo(&doc, &back), noErr);
  EXPECT_EQ(back.fdType, 'TEXT');
}

INSTANTIATE_TEST_SUITE_P(Calls, SidecarNameRefusals, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The sidecar of "name" is "._name.vtmp-XXXXXX" while it is written: for names of 242 bytes and
// more that would pass the 255-byte limit, so metadata writes must not fail for them.
class LongNames : public SidecarNames, public ::testing::WithParamInterface<size_t> {};

TEST_P(LongNames, MetadataWritesWorkAndLeaveNoTemporaryFile) {
  size_t length = GetParam();
  std::string name(length, 'n');
  Touch(disk() / "Box" / name, "x");
  fs::create_directory(disk() / "Box" / std::string(length, 'd'));
  FSRef file = Ref(disk() / "Box" / name);
  FSRef folder = Ref(disk() / "Box" / std::string(length, 'd'));
  FSCatalogInfo info{};
  FInfo finder{};
  finder.fdType = 'TEXT';
  finder.fdCreator = 'Vtrl';
  // FInfo is copied into finderInfo byte for byte. The folder uses only nodeFlags, which carries
  // the locked bit.
  std::memcpy(info.finderInfo, &finder, sizeof finder);
  info.nodeFlags = kFSNodeLockedMask;
  // "._" and a 254- or 255-byte name cannot be a Linux name: there the write fails cleanly.
  bool fits = length + 2 <= 255;
  // For example, length 253 makes "._" plus the name 255 bytes, so it fits. Length 254 makes 256,
  // so both writes must give bdNamErr.
  OSErr expected = fits ? noErr : bdNamErr;
  EXPECT_EQ(FSSetCatalogInfo(&file, kFSCatInfoFinderInfo, &info), expected);
  EXPECT_EQ(FSSetCatalogInfo(&folder, kFSCatInfoNodeFlags, &info), expected);
  if (fits) {
    FSCatalogInfo back{};
    ASSERT_EQ(FSGetCatalogInfo(&file, kFSCatInfoFinderInfo, &back, nullptr, nullptr, nullptr),
              noErr);
    FInfo got{};
    std::memcpy(&got, back.finderInfo, sizeof got);
    EXPECT_EQ(got.fdType, 'TEXT');
    EXPECT_EQ(got.fdCreator, 'Vtrl');
    ASSERT_EQ(FSGetCatalogInfo(&folder, kFSCatInfoNodeFlags, &back, nullptr, nullptr, nullptr),
              noErr);
    EXPECT_EQ(back.nodeFlags & kFSNodeLockedMask, kFSNodeLockedMask);
  }
  // The expected host entries are the two items, plus their sidecars only when the sidecar name
  // fits. No temporary name may remain.
  std::vector<std::string> expectedNames{std::string(length, 'd'), name};
  if (fits) {
    expectedNames.push_back("._" + std::string(length, 'd'));
    expectedNames.push_back("._" + name);
  }
  std::sort(expectedNames.begin(), expectedNames.end());
  EXPECT_EQ(OnDisk(disk() / "Box"), expectedNames);
}

// The lengths straddle 242, where the temporary name would pass the limit, and 253/254, where the
// sidecar name itself stops fitting.
INSTANTIATE_TEST_SUITE_P(Lengths, LongNames,
                         ::testing::Values(200, 241, 242, 243, 250, 253, 254, 255));

}  // namespace
}  // namespace tb::test
