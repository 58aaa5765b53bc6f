// Items read a moment ago are reused by the calls that follow (a listing asks about each item
// several times); whatever changes them in between, the toolbox or another program, shows in
// the next call.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "tests/toolbox/files/files_fixture.h"

namespace tb::test {
namespace {

namespace fs = std::filesystem;

// Fixture for the test below. Each pass of its loop calls ListSettledFolder, applies one Change,
// and then runs that Change's check. folder_ and doc_ are the state that the fixture's helpers and
// the Change lambdas share.
class RecentlyReadItems : public FilesTest {
 public:
  // A folder older than the file system's timestamp doubt, so that its snapshot and the items
  // read through it are trusted, with "doc" read by index and by name just before the change.
  void ListSettledFolder() {
    folder_ = disk() / "Settled";
    fs::create_directories(folder_);
    Touch(folder_ / "doc", "hello");
    // The 60 ms wait makes the folder older than the timestamp doubt described above, so the reads
    // that follow go through a trusted snapshot.
    usleep(60'000);
    CInfoPBRec pb{};
    Str name{};
    pb.hFileInfo.ioNamePtr = name.data();
    pb.hFileInfo.ioVRefNum = kVantorelSystemDiskVRefNum;
    pb.hFileInfo.ioDirID = static_cast<SInt32>(IdOf(folder_));
    // Index 1 asks for the folder's first entry by position. "doc" is the only entry, so the name
    // written back into name must be "doc".
    pb.hFileInfo.ioFDirIndex = 1;
    ASSERT_EQ(PBGetCatInfoSync(&pb), noErr);
    ASSERT_EQ(FromP(name.data()), "doc");
    // Resolving ":Settled:doc" by name and then turning it into an FSRef means the item has been
    // read both by index and by name before the change.
    doc_ = MustSpec(":Settled:doc");
    FSRef ref;
    ASSERT_EQ(FSpMakeFSRef(&doc_, &ref), noErr);
  }

  // ByName looks up leaf by name in doc_'s parent folder, with a new parameter block on each call.
  // The result code goes out through err so that callers can assert on it in their own body.
  CInfoPBRec ByName(const std::string& leaf, OSErr* err) {
    CInfoPBRec pb{};
    Str name = P(leaf);
    pb.hFileInfo.ioNamePtr = name.data();
    pb.hFileInfo.ioVRefNum = doc_.vRefNum;
    pb.hFileInfo.ioDirID = doc_.parID;
    *err = PBGetCatInfoSync(&pb);
    return pb;
  }

  fs::path folder_;
  FSSpec doc_{};
};

// Change groups three things: a label for SCOPED_TRACE, a change made after the listing, and a
// check run right after it against the same fixture and spec.
struct Change {
  const char* what;
  std::function<void(RecentlyReadItems&, const fs::path& folder, FSSpec& doc)> change;
  std::function<void(RecentlyReadItems&, FSSpec& doc)> check;
};

// A removed or renamed item must be missing both ways: a new spec from the old parent ID and name,
// and an FSRef from the old spec, must each give fnfErr.
void ExpectGone(RecentlyReadItems&, FSSpec& doc) {
  FSSpec again;
  EXPECT_EQ(FSMakeFSSpec(doc.vRefNum, doc.parID, doc.name, &again), fnfErr);
  FSRef ref;
  EXPECT_EQ(FSpMakeFSRef(&doc, &ref), fnfErr);
}

TEST_F(RecentlyReadItems, EveryChangeShowsInTheNextCall) {
  // The first three changes go straight through std::filesystem, as another program would,
  // bypassing the toolbox. The other five go through toolbox calls on doc_.
  const Change kChanges[] = {
      {"another program removes it", [](auto&, auto& folder, auto&) { fs::remove(folder / "doc"); },
       ExpectGone},
      {"another program renames it",
       [](auto&, auto& folder, auto&) { fs::rename(folder / "doc", folder / "moved"); },
       ExpectGone},
      {"another program puts a folder in its place",
       [](auto&, auto& folder, auto&) {
         fs::remove(folder / "doc");
         // The name "doc" now names a folder, so the check expects the lookup to succeed with the
         // directory bit set rather than fail.
         fs::create_directory(folder / "doc");
       },
       [](RecentlyReadItems& t, FSSpec&) {
         OSErr err;
         CInfoPBRec pb = t.ByName("doc", &err);
         ASSERT_EQ(err, noErr);
         EXPECT_TRUE(pb.hFileInfo.ioFlAttrib & kioFlAttribDirMask);
       }},
      {"the toolbox deletes it",
       [](auto&, auto&, FSSpec& doc) { ASSERT_EQ(FSpDelete(&doc), noErr); }, ExpectGone},
      {"the toolbox renames it",
       [](auto&, auto&, FSSpec& doc) { ASSERT_EQ(FSpRename(&doc, P("renamed").data()), noErr); },
       ExpectGone},
      {"the toolbox locks it",
       [](auto&, auto&, FSSpec& doc) { ASSERT_EQ(FSpSetFLock(&doc), noErr); },
       [](RecentlyReadItems& t, FSSpec&) {
         OSErr err;
         CInfoPBRec pb = t.ByName("doc", &err);
         ASSERT_EQ(err, noErr);
         EXPECT_TRUE(pb.hFileInfo.ioFlAttrib & kioFlAttribLockedMask);
       }},
      {"the toolbox sets its type",
       [](auto&, auto&, FSSpec& doc) {
         FInfo info{};
         ASSERT_EQ(FSpGetFInfo(&doc, &info), noErr);
         // FSpGetFInfo runs first so that only fdType changes and the other Finder fields are
         // written back as they were read.
         info.fdType = 'TEXT';
         ASSERT_EQ(FSpSetFInfo(&doc, &info), noErr);
       },
       [](RecentlyReadItems&, FSSpec& doc) {
         FInfo info{};
         ASSERT_EQ(FSpGetFInfo(&doc, &info), noErr);
         EXPECT_EQ(info.fdType, 'TEXT');
       }},
      {"the toolbox writes to it",
       [](auto&, auto&, FSSpec& doc) { AppendToDataFork(doc, " world"); },
       [](RecentlyReadItems&, FSSpec& doc) {
         FSRef ref;
         ASSERT_EQ(FSpMakeFSRef(&doc, &ref), noErr);
         FSCatalogInfo info{};
         ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoDataSizes, &info, nullptr, nullptr, nullptr),
                   noErr);
         // The file held "hello" (5 bytes) and AppendToDataFork added " world" (6 bytes), so the
         // data fork must be 11 bytes long.
         EXPECT_EQ(info.dataLogicalSize, 11u);
       }},
  };
  // Every pass builds "Settled" from scratch and removes it at the end, so no change leaks into
  // the next case.
  for (const Change& c : kChanges) {
    SCOPED_TRACE(c.what);
    ListSettledFolder();
    c.change(*this, folder_, doc_);
    c.check(*this, doc_);
    fs::remove_all(folder_);
  }
}

}  // namespace
}  // namespace tb::test
