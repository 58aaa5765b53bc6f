// Catalog order: indexed enumeration lists a folder by name as the original platform's catalog
// orders it, whatever order the Linux directory holds its entries in, and the toolbox's own
// changes keep that order without the folder being read again.
#include <gmock/gmock.h>

#include <algorithm>
#include <cctype>
#include <random>

#include <unistd.h>

#include "tests/toolbox/files/files_fixture.h"

namespace tb::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAreArray;

class CatalogOrder : public FilesTest {
 protected:
  // The entries of a folder as indexed enumeration gives them, by ID.
  std::vector<UInt32> Walk(UInt32 folderId) {
    std::vector<UInt32> ids;
    for (SInt16 i = 1;; ++i) {
      CInfoPBRec pb{};
      Str name{};
      pb.hFileInfo.ioNamePtr = name.data();
      pb.hFileInfo.ioVRefNum = kVantorelSystemDiskVRefNum;
      pb.hFileInfo.ioDirID = static_cast<SInt32>(folderId);
      pb.hFileInfo.ioFDirIndex = i;
      OSErr err = PBGetCatInfoSync(&pb);
      if (err != noErr) {
        EXPECT_EQ(err, fnfErr);
        break;
      }
      ids.push_back(static_cast<UInt32>(pb.hFileInfo.ioDirID));
    }
    return ids;
  }
  std::vector<UInt32> IdsOf(const fs::path& folder, const std::vector<std::string>& names) {
    std::vector<UInt32> ids;
    for (auto& name : names) ids.push_back(IdOf(folder / name));
    return ids;
  }
  // Items made in the order given, folders for names ending in '/' (the directory's own order
  // then owes nothing to the names).
  fs::path Folder(const std::string& leaf, const std::vector<std::string>& names) {
    fs::path folder = disk() / leaf;
    fs::create_directories(folder);
    for (auto& name : names) {
      if (name.ends_with('/')) {
        fs::create_directories(folder / name.substr(0, name.size() - 1));
      } else {
        Touch(folder / name);
      }
    }
    return folder;
  }
};

struct OrderCase {
  const char* what;
  std::vector<std::string> made;      // in this order
  std::vector<std::string> expected;  // as listed
};

// "\xCC\x81" is U+0301 (combining acute), "\xC3\xA9" é and "\xC3\x89" É precomposed,
// "\xE2\x80\x8D" U+200D (zero-width joiner, ignored by the catalog).
const OrderCase kOrderCases[] = {
    {"case does not count", {"Z", "c", "a", "B"}, {"a", "B", "c", "Z"}},
    {"shorter first", {"abc", "ab", "abd", "a"}, {"a", "ab", "abc", "abd"}},
    {"digits and punctuation by code unit",
     {"b", "2", "_x", "10", " space"},
     {" space", "10", "2", "_x", "b"}},
    {"accents after the plain letter, decomposed or not",
     {"f", "e\xCC\x81te", "\xC3\x89lan", "ez", "e"},
     {"e", "ez", "\xC3\x89lan", "e\xCC\x81te", "f"}},
    {"precomposed and decomposed names fold alike",
     {"\xC3\xA9tb", "e\xCC\x81ta", "\xC3\xA9tc"},
     {"e\xCC\x81ta", "\xC3\xA9tb", "\xC3\xA9tc"}},
    {"ignored code points",
     {"bd",
      "b\xE2\x80\x8D"
      "c",
      "bb"},
     {"bb",
      "b\xE2\x80\x8D"
      "c",
      "bd"}},
    {"names alike but for case keep both, by bytes", {"b", "a", "A"}, {"A", "a", "b"}},
    {"a colon on Linux is a slash in the catalog", {"a0", "a:", "a."}, {"a.", "a:", "a0"}},
    {"folders among files", {"Zeta", "beta/", "Alpha"}, {"Alpha", "beta", "Zeta"}},
};

void PrintTo(const OrderCase& c, std::ostream* os) {
  *os << c.what;
}

class CatalogOrderCases : public CatalogOrder, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(CatalogOrderCases, IndexedEnumerationListsByCatalogName) {
  const OrderCase& c = GetParam();
  fs::path folder = Folder("Listed", c.made);
  EXPECT_THAT(Walk(IdOf(folder)), ElementsAreArray(IdsOf(folder, c.expected))) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Names, CatalogOrderCases, ::testing::ValuesIn(kOrderCases),
                         [](const ::testing::TestParamInfo<OrderCase>& info) {
                           std::string name;
                           for (const char* p = info.param.what; *p; ++p) {
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

TEST_F(CatalogOrder, ManyShuffledNamesListAscendingNotReversed) {
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%s %03d", i % 2 ? "Item" : "item", i);
    names.push_back(name);
  }
  std::vector<std::string> made = names;
  std::shuffle(made.begin(), made.end(), std::mt19937(15));
  fs::path folder = Folder("Many", made);
  fs::create_directories(folder / "._not a sidecar");  // a folder of that shape is an entry
  WriteBytes(folder / "._item 000", MinimalAppleDouble());
  std::vector<std::string> expected = {"._not a sidecar"};
  expected.insert(expected.end(), names.begin(), names.end());

  std::vector<UInt32> walked = Walk(IdOf(folder));
  std::vector<UInt32> ascending = IdsOf(folder, expected);
  EXPECT_THAT(walked, ElementsAreArray(ascending));
  std::reverse(ascending.begin(), ascending.end());
  EXPECT_NE(walked, ascending);
}

TEST_F(CatalogOrder, ToolboxChangesKeepTheOrder) {
  fs::path folder = Folder("Kept", {"m", "c", "x"});
  fs::path other = Folder("Other", {"k"});
  UInt32 id = IdOf(folder), otherId = IdOf(other);
  ASSERT_THAT(Walk(id), ElementsAreArray(IdsOf(folder, {"c", "m", "x"})));
  ASSERT_THAT(Walk(otherId), ElementsAreArray(IdsOf(other, {"k"})));

  FSSpec made{};
  ASSERT_EQ(FSMakeFSSpec(kVantorelSystemDiskVRefNum, static_cast<SInt32>(id), P("D").data(), &made),
            fnfErr);
  ASSERT_EQ(FSpCreate(&made, 'ttxt', 'TEXT', smSystemScript), noErr);
  EXPECT_THAT(Walk(id), ElementsAreArray(IdsOf(folder, {"c", "D", "m", "x"})));
  // The new file's Finder info, written with it, is read by the walk.
  CInfoPBRec pb{};
  Str name{};
  pb.hFileInfo.ioNamePtr = name.data();
  pb.hFileInfo.ioVRefNum = kVantorelSystemDiskVRefNum;
  pb.hFileInfo.ioDirID = static_cast<SInt32>(id);
  pb.hFileInfo.ioFDirIndex = 2;
  ASSERT_EQ(PBGetCatInfoSync(&pb), noErr);
  EXPECT_EQ(FromP(name.data()), "D");
  EXPECT_EQ(pb.hFileInfo.ioFlFndrInfo.fdType, 'TEXT');

  SInt32 subId = 0;
  ASSERT_EQ(
      DirCreate(kVantorelSystemDiskVRefNum, static_cast<SInt32>(id), P("a sub").data(), &subId),
      noErr);
  Touch(folder / "a sub" / "inside");
  EXPECT_THAT(Walk(id), ElementsAreArray(IdsOf(folder, {"a sub", "c", "D", "m", "x"})));
  EXPECT_EQ(Walk(static_cast<UInt32>(subId)).size(), 1u);

  FSSpec x = MustSpec(":Kept:x");
  ASSERT_EQ(FSpRename(&x, P("b").data()), noErr);
  EXPECT_THAT(Walk(id), ElementsAreArray(IdsOf(folder, {"a sub", "b", "c", "D", "m"})));

  FSSpec sub = MustSpec(":Kept:a sub");
  ASSERT_EQ(FSpRename(&sub, P("z sub").data()), noErr);
  EXPECT_THAT(Walk(id), ElementsAreArray(IdsOf(folder, {"b", "c", "D", "m", "z sub"})));
  // The renamed folder's own listing still reaches its entries.
  EXPECT_THAT(Walk(static_cast<UInt32>(subId)),
              ElementsAreArray(IdsOf(folder / "z sub", {"inside"})));

  FSSpec c = MustSpec(":Kept:c");
  FSSpec into = MustSpec(":Other");
  ASSERT_EQ(FSpCatMove(&c, &into), noErr);
  EXPECT_THAT(Walk(id), ElementsAreArray(IdsOf(folder, {"b", "D", "m", "z sub"})));
  EXPECT_THAT(Walk(otherId), ElementsAreArray(IdsOf(other, {"c", "k"})));

  // Emptied from its first entry on, as a folder deletion does.
  for (const char* first : {"b", "D", "m"}) {
    FSSpec spec = MustSpec(std::string(":Kept:") + first);
    ASSERT_EQ(FSpDelete(&spec), noErr) << first;
  }
  EXPECT_FALSE(fs::exists(folder / "._D"));
  EXPECT_THAT(Walk(id), ElementsAreArray(IdsOf(folder, {"z sub"})));
}

// Renaming "Docs" to "Papers" leaves the kept listing of "Docs 2" as it is: were it taken for
// "Papers 2", deleting an item of that name there would take it out of the listing of "Docs 2".
TEST_F(CatalogOrder, ARenameLeavesAFolderWhoseNameItBeginsAlone) {
  Folder("Docs", {"d"});
  fs::path docs2 = Folder("Docs 2", {"a", "b"});
  fs::path papers2 = Folder("Papers 2", {"a"});
  UInt32 docs2Id = IdOf(docs2), papers2Id = IdOf(papers2);
  ASSERT_THAT(Walk(docs2Id), ElementsAreArray(IdsOf(docs2, {"a", "b"})));
  FSSpec docs = MustSpec(":Docs");
  ASSERT_EQ(FSpRename(&docs, P("Papers").data()), noErr);
  FSSpec a = MustSpec(":Papers 2:a");
  ASSERT_EQ(FSpDelete(&a), noErr);
  EXPECT_THAT(Walk(docs2Id), ElementsAreArray(IdsOf(docs2, {"a", "b"})));
  EXPECT_TRUE(Walk(papers2Id).empty());
}

TEST_F(CatalogOrder, OtherProgramsChangesAfterAToolboxChangeAreSeen) {
  fs::path folder = Folder("Shared", {"b"});
  UInt32 id = IdOf(folder);
  ASSERT_EQ(Walk(id).size(), 1u);
  FSSpec b = MustSpec(":Shared:b");
  ASSERT_EQ(FSpDelete(&b), noErr);
  EXPECT_TRUE(Walk(id).empty());
  // Another program's change, once the folder's times moved on, shows.
  usleep(20'000);
  Touch(folder / "from elsewhere");
  EXPECT_THAT(Walk(id), ElementsAreArray(IdsOf(folder, {"from elsewhere"})));
}

// What a walk's snapshot knows (which entries have a sidecar, how many entries a subfolder
// holds) follows changes other programs make between walks.
TEST_F(CatalogOrder, SnapshotFactsFollowOtherProgramsChanges) {
  fs::path folder = Folder("Facts", {"doc", "sub/"});
  UInt32 id = IdOf(folder);
  auto valenceOfSub = [&] {
    CInfoPBRec pb{};
    Str name{};
    pb.hFileInfo.ioNamePtr = name.data();
    pb.hFileInfo.ioVRefNum = kVantorelSystemDiskVRefNum;
    pb.hFileInfo.ioDirID = static_cast<SInt32>(id);
    pb.hFileInfo.ioFDirIndex = 2;
    EXPECT_EQ(PBGetCatInfoSync(&pb), noErr);
    EXPECT_EQ(FromP(name.data()), "sub");
    return pb.dirInfo.ioDrNmFls;
  };
  usleep(60'000);  // past the timestamp-tick doubt, so that the snapshots are trusted
  ASSERT_EQ(Walk(id).size(), 2u);
  EXPECT_EQ(valenceOfSub(), 0);
  FSSpec doc = MustSpec(":Facts:doc");
  FInfo info{};
  ASSERT_EQ(FSpGetFInfo(&doc, &info), noErr);
  EXPECT_EQ(info.fdType, 0u);

  WriteBytes(folder / "._doc", [] {
    auto bytes = MinimalAppleDouble();
    for (int i = 0; i < 4; ++i) bytes[50 + i] = "TEXT"[i];
    return bytes;
  }());
  Touch(folder / "sub" / "new");
  ASSERT_EQ(FSpGetFInfo(&doc, &info), noErr);
  EXPECT_EQ(info.fdType, 'TEXT');
  EXPECT_EQ(valenceOfSub(), 1);
  EXPECT_EQ(Walk(id).size(), 2u);  // the sidecar is no entry
}

// An entry another program removes during a walk does not end the walk early.
TEST_F(CatalogOrder, WalkGoesOnPastAnEntryRemovedMeanwhile) {
  fs::path folder = Folder("Walked", {"a", "b", "c", "d"});
  UInt32 id = IdOf(folder);
  std::vector<std::string> names;
  for (SInt16 i = 1;; ++i) {
    CInfoPBRec pb{};
    Str name{};
    pb.hFileInfo.ioNamePtr = name.data();
    pb.hFileInfo.ioVRefNum = kVantorelSystemDiskVRefNum;
    pb.hFileInfo.ioDirID = static_cast<SInt32>(id);
    pb.hFileInfo.ioFDirIndex = i;
    if (PBGetCatInfoSync(&pb) != noErr) break;
    names.push_back(FromP(name.data()));
    if (i == 1) fs::remove(folder / "b");
  }
  EXPECT_THAT(names, ElementsAreArray({"a", "c", "d"}));
}

}  // namespace
}  // namespace tb::test
