// Rewrites of the recents file: a write that fails midway or a writer killed at any moment
// leaves the old list whole (or the new one), and the failure is reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <Files.h>
#include <MacErrors.h>
#include <PascalStrings.h>
#include "plugin/menu/recent_items.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/rewrite_trials.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

class RecentsRewrite : public tb::test::PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    FSRef folder;
    ASSERT_EQ(FSFindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &folder), noErr);
    UInt8 path[4096];
    ASSERT_EQ(FSRefMakePath(&folder, path, sizeof path), noErr);
    folder_ = reinterpret_cast<const char*>(path);
    file_ = folder_ / "Vantorel Recents";
  }

  // Items "item 01" ... recorded in that order.
  std::vector<FSSpec> Record(int first, int last) {
    std::vector<FSSpec> items;
    for (int i = first; i <= last; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "Items/item %02d", i);
      if (i == first) MakeFolder("Items");
      items.push_back(MakeFile(name, "x"));
      EXPECT_EQ(AddRecentItem(&items.back()), noErr);
    }
    return items;
  }

  std::vector<std::string> FolderNames() {
    std::vector<std::string> names;
    for (auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_, file_;
};

TEST_F(RecentsRewrite, AFailedWriteKeepsTheOldListAndIsReported) {
  Record(1, 15);
  const Bytes old = tb::test::ReadBytes(file_);
  ASSERT_GT(old.size(), 1000u);
  const auto namesBefore = FolderNames();
  FSSpec next = MakeFile("Items/item 16", "x");

  // The new list (one record longer) cannot be written past half the old one's size.
  OSErr err = tb::test::RunWithFileSizeLimit(old.size() / 2, [&] { return AddRecentItem(&next); });
  EXPECT_NE(err, noErr);
  EXPECT_EQ(tb::test::ReadBytes(file_), old);
  EXPECT_EQ(FolderNames(), namesBefore);  // nothing left beside it
}

TEST_F(RecentsRewrite, ARewriteKeepsTheFilesFinderInfoAndLeavesNothingBeside) {
  Record(1, 2);
  SInt16 vRefNum;
  SInt32 dirID;
  ASSERT_EQ(FindFolder(kOnSystemDisk, kPreferencesFolderType, kDontCreateFolder, &vRefNum, &dirID),
            noErr);
  FSSpec spec;
  ASSERT_EQ(FSMakeFSSpec(vRefNum, dirID, tb::PStr("Vantorel Recents"), &spec), noErr);
  FInfo info{};
  ASSERT_EQ(FSpGetFInfo(&spec, &info), noErr);
  info.fdFlags |= kIsInvisible;  // set by someone else: the rewrite keeps it
  ASSERT_EQ(FSpSetFInfo(&spec, &info), noErr);

  Record(3, 3);
  FInfo after{};
  ASSERT_EQ(FSpGetFInfo(&spec, &after), noErr);
  EXPECT_EQ(after.fdType, static_cast<OSType>('pref'));
  EXPECT_EQ(after.fdCreator, static_cast<OSType>('QVRL'));
  EXPECT_EQ(after.fdFlags, info.fdFlags);
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"._Vantorel Recents", "Vantorel Recents"}));
}

TEST_F(RecentsRewrite, AKilledWriterLeavesTheOldListOrTheNewOne) {
  Record(1, 5);
  const Bytes old = tb::test::ReadBytes(file_);
  FSSpec next = MakeFile("Items/item 06", "x");
  ASSERT_EQ(AddRecentItem(&next), noErr);
  const Bytes fresh = tb::test::ReadBytes(file_);
  ASSERT_NE(fresh, old);

  tb::test::Rewrite rewrite{"recents",
                            [&] { tb::test::WriteBytes(file_, old); },
                            [&] { AddRecentItem(&next); },
                            [&] { return tb::test::ReadBytes(file_); },
                            old,
                            fresh};
  auto tally = tb::test::RunKillTrials(rewrite);
  EXPECT_EQ(tally.corrupt, 0) << tally.old << " old, " << tally.fresh << " new";
  EXPECT_EQ(tally.old + tally.fresh, tally.trials);
}

}  // namespace

namespace {

UInt32 BE32(const Bytes& b, size_t at) {
  return UInt32{b[at]} << 24 | UInt32{b[at + 1]} << 16 | UInt32{b[at + 2]} << 8 | b[at + 3];
}
UInt16 BE16(const Bytes& b, size_t at) {
  return static_cast<UInt16>(b[at] << 8 | b[at + 1]);
}

// The recents file as the formats document lays it out: per item, newest first, a big-endian
// length and a version-2 alias record of exactly that length. The fixed part's fields are
// checked against what the catalog says of each item; the record's variable tagged data (paths
// of the temporary disk) only for its end mark.
TEST_F(RecentsRewrite, FileHoldsLengthPrefixedVersion2AliasRecords) {
  auto items = Record(1, 2);
  FInfo info{};
  ASSERT_EQ(FSpGetFInfo(&items[0], &info), noErr);
  info.fdType = 'TEXT';
  info.fdCreator = 'ttxt';
  ASSERT_EQ(FSpSetFInfo(&items[0], &info), noErr);
  ASSERT_EQ(AddRecentItem(&items[0]), noErr);  // now newest: item 01, then item 02

  const Bytes bytes = tb::test::ReadBytes(file_);
  size_t at = 0;
  for (const FSSpec& item : {items[0], items[1]}) {
    ASSERT_LE(at + 4 + 150, bytes.size());
    const UInt32 length = BE32(bytes, at);
    const size_t record = at + 4;
    ASSERT_LE(record + length, bytes.size());
    FSRef ref;
    ASSERT_EQ(FSpMakeFSRef(&item, &ref), noErr);
    FSCatalogInfo cat{};
    ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNodeID | kFSCatInfoFinderInfo, &cat, nullptr,
                               nullptr, nullptr),
              noErr);
    FInfo finder{};
    ASSERT_EQ(FSpGetFInfo(&item, &finder), noErr);
    EXPECT_EQ(BE32(bytes, record + 0), 0u);                   // user type
    EXPECT_EQ(BE16(bytes, record + 4), length);               // record size
    EXPECT_EQ(BE16(bytes, record + 6), 2u);                   // version
    EXPECT_EQ(BE16(bytes, record + 8), 0u);                   // a file
    EXPECT_EQ(BE32(bytes, record + 46), UInt32(item.parID));  // parent directory ID
    EXPECT_EQ(Bytes(bytes.begin() + record + 50, bytes.begin() + record + 51 + item.name[0]),
              Bytes(item.name, item.name + 1 + item.name[0]));  // Str63 file name
    EXPECT_EQ(BE32(bytes, record + 114), cat.nodeID);           // file ID
    EXPECT_EQ(BE32(bytes, record + 122), finder.fdType);
    EXPECT_EQ(BE32(bytes, record + 126), finder.fdCreator);
    EXPECT_EQ(BE16(bytes, record + 130), 0xFFFFu);  // levels from
    EXPECT_EQ(BE16(bytes, record + 132), 0xFFFFu);  // levels to
    EXPECT_EQ(Bytes(bytes.begin() + record + 140, bytes.begin() + record + 150), Bytes(10, 0));
    EXPECT_EQ(BE32(bytes, record + length - 4), 0xFFFF0000u);  // end of the tagged data
    at = record + length;
  }
  EXPECT_EQ(at, bytes.size());
}

}  // namespace
