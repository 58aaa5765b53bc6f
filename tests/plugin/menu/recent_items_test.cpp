// The recent items: the file of alias records in the Preferences folder and the submenu built
// from it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include <CFString.h>
#include <HostItems.h>
#include <HostStrings.h>
#include <IconServices.h>
#include <IconView.h>
#include <MacErrors.h>
#include <PascalStrings.h>
#include "plugin/menu/file_item.h"
#include "plugin/menu/menu_pool.h"
#include "plugin/menu/recent_items.h"
#include "plugin/prefs/preferences.h"
#include "tests/plugin/menu/recents_support.h"

namespace {

using tb::test::MenuRow;
using tb::test::NameOf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace fs = std::filesystem;

const std::string kNothing = "Nothing to show";  // "message06" of the bundle's table

// Adds to the recents fixture helpers that create and record numbered items and check the menu's
// empty state.
class RecentItems : public tb::test::RecentsFixture {
 protected:
  // Items "item 01" to "item <n>", recorded in that order (so the newest is the last).
  std::vector<FSSpec> AddNumbered(int n) {
    std::vector<FSSpec> items;
    for (int i = 1; i <= n; ++i) {
      char name[16];
      // Zero padding gives names such as "item 01", so they match the names produced by Numbered.
      std::snprintf(name, sizeof name, "item %02d", i);
      items.push_back(Item(name));
      // A failed recording is reported without stopping the loop, so the remaining items are still
      // recorded in order.
      EXPECT_EQ(AddRecentItem(&items.back()), noErr);
    }
    return items;
  }
  // Only builds the expected names, in the order given; no file is created.
  static std::vector<std::string> Numbered(std::initializer_list<int> numbers) {
    std::vector<std::string> names;
    for (int i : numbers) {
      char name[16];
      std::snprintf(name, sizeof name, "item %02d", i);
      names.push_back(name);
    }
    return names;
  }
  void ExpectOnlyTheMessage() {
    // Build fills slot 2 of the menu pool, so its rows are the recents submenu; an empty list must
    // give exactly one disabled row without a command.
    std::vector<MenuRow> rows = Build();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, kNothing);
    EXPECT_FALSE(rows[0].enabled);
    EXPECT_EQ(rows[0].command, 0u);
  }
};

TEST_F(RecentItems, NoFileOrAnEmptyOneShowsOnlyTheDisabledMessage) {
  // Whatever the menu held before is replaced.
  AppendMenuItemTextWithCFString(gMenuPool[2], CFSTR("old"), 0, 0, nullptr);
  // Items already in the menu must not survive a rebuild.
  AppendMenuItemTextWithCFString(gMenuPool[2], CFSTR("older"), 0, 0, nullptr);
  ExpectOnlyTheMessage();
  EXPECT_FALSE(RecentsFileExists());  // building creates nothing

  // A file of zero bytes is read the same way as no file at all.
  SetRecentsBytes({});
  ExpectOnlyTheMessage();
}

TEST_F(RecentItems, FileHoldsLengthPrefixedAliasRecordsNewestFirst) {
  FSSpec a = Item("a.txt");
  FSSpec b = Item("b.txt");
  EXPECT_EQ(AddRecentItem(&a), noErr);
  ASSERT_TRUE(RecentsFileExists());
  FInfo info{};
  ASSERT_EQ(FSpGetFInfo(&recents_, &info), noErr);
  EXPECT_EQ(info.fdCreator, static_cast<OSType>('QVRL'));
  EXPECT_EQ(info.fdType, static_cast<OSType>('pref'));
  // Recording into an empty list writes one record, so the whole file equals that single
  // length-prefixed record.
  EXPECT_EQ(RecentsBytes(), RecordOf(a));  // exactly one record, as NewAlias makes it

  EXPECT_EQ(AddRecentItem(&b), noErr);
  EXPECT_THAT(RecordNames(), ElementsAre("b.txt", "a.txt"));
  EXPECT_THAT(BuildTexts(), ElementsAre("b.txt", "a.txt"));
}

// After recording 1, 2 and 3 the list is 3, 2, 1; recording 1 again moves it to the top, which
// gives 1, 3, 2.
TEST_F(RecentItems, ChoosingAListedItemMovesItToTheTop) {
  std::vector<FSSpec> items = AddNumbered(3);
  EXPECT_EQ(AddRecentItem(&items[0]), noErr);
  EXPECT_THAT(RecordNames(), ElementsAreArray(Numbered({1, 3, 2})));
  EXPECT_EQ(AddRecentItem(&items[0]), noErr);  // already on top: nothing changes
  EXPECT_THAT(RecordNames(), ElementsAreArray(Numbered({1, 3, 2})));
}

TEST_F(RecentItems, ANewItemPushesOutTheTwentieth) {
  std::vector<FSSpec> items = AddNumbered(20);
  EXPECT_EQ(RecordNames().size(), 20u);
  FSSpec newest = Item("item 21");
  EXPECT_EQ(AddRecentItem(&newest), noErr);
  std::vector<std::string> expected = Numbered({21});
  // Item 21 comes first, then items 20 down to 2, twenty names in all; item 01, the oldest, has
  // been dropped.
  for (int i = 20; i >= 2; --i) expected.push_back(Numbered({i})[0]);
  EXPECT_THAT(RecordNames(), ElementsAreArray(expected));

  // The bits 0x18 show all twenty entries, so the menu must list exactly the file's order.
  SetCountBits(0x18);
  EXPECT_THAT(BuildTexts(), ElementsAreArray(expected));
}

TEST_F(RecentItems, CountComesFromTheTwoPreferenceBits) {
  AddNumbered(20);
  struct {
    UInt8 bits;
    int shown;
  } const cases[] = {{0x00, 10}, {0x08, 15}, {0x10, 5}, {0x18, 20}};
  for (const auto& c : cases) {
    SetCountBits(c.bits);
    EXPECT_EQ(RecentItemsShown(), c.shown) << int{c.bits};
    std::vector<std::string> texts = BuildTexts();
    ASSERT_EQ(texts.size(), static_cast<size_t>(c.shown)) << int{c.bits};
    // Whatever the count, the first row is the most recently recorded item.
    EXPECT_EQ(texts.front(), "item 20");
  }
}

TEST_F(RecentItems, AnEntryThatNoLongerResolvesStillTakesItsSlot) {
  std::vector<FSSpec> items = AddNumbered(20);
  // With five slots the rows would be 20, 19, 18, 17 and 16; the missing item 19 still uses its
  // slot without showing, so only four rows remain.
  fs::remove(disk() / "Users/Shared/Items/item 19");  // the second record
  SetCountBits(0x10);                                 // five
  EXPECT_THAT(BuildTexts(), ElementsAreArray(Numbered({20, 18, 17, 16})));

  // The next recording drops it from the file.
  EXPECT_EQ(AddRecentItem(&items[0]), noErr);
  std::vector<std::string> names = RecordNames();
  EXPECT_EQ(names.size(), 19u);
  // A name read back as "?" would mean a record that no longer resolves was kept.
  EXPECT_EQ(std::count(names.begin(), names.end(), "?"), 0);
  EXPECT_EQ(names.front(), "item 01");
}

// An item that cannot be recorded (it is gone) still has the list rewritten without its dead
// entries; nothing new is added.
TEST_F(RecentItems, RecordingAGoneItemOnlyDropsDeadEntries) {
  // Item 02 and the item "gone" are removed from the disk before "gone" is recorded; the call
  // still succeeds and leaves only 3 and 1.
  std::vector<FSSpec> items = AddNumbered(3);
  fs::remove(disk() / "Users/Shared/Items/item 02");
  FSSpec gone = Item("gone");
  fs::remove(disk() / "Users/Shared/Items/gone");
  EXPECT_EQ(AddRecentItem(&gone), noErr);
  EXPECT_THAT(RecordNames(), ElementsAreArray(Numbered({3, 1})));
}

// Both files exist side by side on the disk, and the list keeps each of them as a separate entry,
// newest first.
TEST_F(RecentItems, NamesDifferingOnlyInCaseAreTwoEntries) {
  FSSpec lower = Item("report.txt");
  FSSpec upper = Item("Report.txt");
  EXPECT_EQ(AddRecentItem(&lower), noErr);
  EXPECT_EQ(AddRecentItem(&upper), noErr);
  EXPECT_THAT(RecordNames(), ElementsAre("Report.txt", "report.txt"));
  EXPECT_THAT(BuildTexts(), ElementsAre("Report.txt", "report.txt"));
}

TEST_F(RecentItems, ClearingLeavesAnEmptyFile) {
  AddNumbered(3);
  // Clearing keeps the file but leaves it empty, and the menu then shows only the message.
  EXPECT_EQ(ClearRecentItems(), noErr);
  ASSERT_TRUE(RecentsFileExists());
  EXPECT_TRUE(RecentsBytes().empty());
  ExpectOnlyTheMessage();
}

TEST_F(RecentItems, ClearingWithoutAFileCreatesNothing) {
  // With no file to clear, the call returns fnfErr and does not create one.
  EXPECT_EQ(ClearRecentItems(), fnfErr);
  EXPECT_FALSE(RecentsFileExists());
}

// Each user's Preferences folder is removed. Recording then returns fnfErr, no file with the
// recents name appears anywhere on the disk, and the menu stays empty.
TEST_F(RecentItems, WithoutAPreferencesFolderNothingIsRecorded) {
  fs::path preferences = disk() / "Users";
  for (const auto& user : fs::directory_iterator(preferences)) {
    fs::remove_all(user.path() / "Library" / "Preferences");
  }
  FSSpec a = Item("a.txt");
  EXPECT_EQ(AddRecentItem(&a), fnfErr);
  for (const auto& entry : fs::recursive_directory_iterator(disk())) {
    EXPECT_EQ(entry.path().filename().string().find("Vantorel Recents"), std::string::npos)
        << entry.path();
  }
  ExpectOnlyTheMessage();
}

TEST_F(RecentItems, AnAliasFileEntryShowsItsTarget) {
  FSSpec folder = MakeFolder("Users/Shared/Projects");
  MakeFolder("Users/Shared/Projects/Inner");
  FSSpec aliasFile;
  // fnfErr proves the name is free; the spec is still filled in for the alias file created next.
  ASSERT_EQ(FSMakeFSSpec(folder.vRefNum, folder.parID, tb::PStr("Projects alias"), &aliasFile),
            fnfErr);
  ASSERT_EQ(tb::aliases::MakeAliasFile(folder, aliasFile), noErr);
  EXPECT_EQ(AddRecentItem(&aliasFile), noErr);
  EXPECT_THAT(RecordNames(), ElementsAre("Projects alias"));  // recorded as chosen

  std::vector<MenuRow> rows = Build();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].text, "Projects");
  EXPECT_EQ(rows[0].command, static_cast<MenuCommand>(kCommandOpenItem));
  // The row names the folder the alias points to, opens it with the usual command, and gets the
  // placeholder submenu because that target is a folder.
  EXPECT_EQ(rows[0].submenu, gMenuPool[kPoolPlaceholder]);  // a folder, offered its submenu
  Style style = 0;
  GetItemStyle(gMenuPool[2], 1, &style);
  EXPECT_EQ(style, 0);  // the target is no alias file itself
  // The target's icon, not the alias file's.
  UInt8 iconType = 0;
  Handle icon = nullptr;
  GetMenuItemIconHandle(gMenuPool[2], 1, &iconType, &icon);
  ASSERT_EQ(iconType, kMenuIconRefType);
  IconRef targetIcon = nullptr, aliasIcon = nullptr;
  ASSERT_EQ(GetIconRefFromFile(&folder, &targetIcon, nullptr), noErr);
  ASSERT_EQ(GetIconRefFromFile(&aliasFile, &aliasIcon, nullptr), noErr);
  // The item's icon handle holds an IconRef, as the kMenuIconRefType check confirms. The icon data
  // must match the folder's icon and differ from the alias file's.
  auto shown = tb::icons::FamilyData(reinterpret_cast<IconRef>(icon));
  auto wanted = tb::icons::FamilyData(targetIcon);
  auto other = tb::icons::FamilyData(aliasIcon);
  EXPECT_TRUE(std::equal(shown.begin(), shown.end(), wanted.begin(), wanted.end()));
  EXPECT_FALSE(std::equal(shown.begin(), shown.end(), other.begin(), other.end()));
  ReleaseIconRef(targetIcon);
  ReleaseIconRef(aliasIcon);

  FSSpec back;
  ASSERT_TRUE(ReadFileItem(gMenuPool[2], 1, &back));
  EXPECT_EQ(NameOf(back), "Projects");
  // The item stores the resolved folder, not the alias file: its name and parent directory are the
  // folder's own.
  EXPECT_EQ(SInt32{back.parID}, SInt32{folder.parID});
}

TEST_F(RecentItems, AFolderGetsNoSubmenuWhenSubmenusAreOff) {
  FSSpec folder = MakeFolder("Users/Shared/Projects");
  EXPECT_EQ(AddRecentItem(&folder), noErr);
  // Clearing only the submenu bit leaves a folder row without any submenu.
  gPrefs[kPrefsMenuByte] &= static_cast<UInt8>(~kPrefFolderSubmenus);
  std::vector<MenuRow> rows = Build();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].submenu, nullptr);
}

// Damaged files: the reading never allocates from a length it has not checked, never reads
// past the end, and the next recording leaves a well-formed file.
struct DamageCase {
  // Each case is identified by this name, which is also used as the test's suffix; afterAdding
  // lists the record names expected after new.txt is recorded.
  const char* name;
  // The file's bytes, given the records of "a.txt" and "b.txt".
  std::vector<unsigned char> (*bytes)(const std::vector<unsigned char>& a,
                                      const std::vector<unsigned char>& b);
  std::vector<std::string> shown;  // empty: only the message
  std::vector<std::string> afterAdding;
};

// The record, its length field claiming `extra` bytes more than follow.
std::vector<unsigned char> ClaimingMore(std::vector<unsigned char> record, unsigned extra) {
  // Reads the first four bytes as a big-endian length; for a record beginning 00 00 01 2C that is
  // 300, and with extra 100 the value 400 is written back over the same four bytes.
  unsigned long length = (record[0] << 24) | (record[1] << 16) | (record[2] << 8) | record[3];
  std::vector<unsigned char> field;
  tb::test::PutBE32(field, length + extra);
  // Only the length field changes, so the claimed end lies extra bytes past the file's end.
  std::copy(field.begin(), field.end(), record.begin());
  return record;
}

void PrintTo(const DamageCase& c, std::ostream* out) {
  *out << c.name;
}

// Returns a copy of x with y appended.
std::vector<unsigned char> Join(std::vector<unsigned char> x, const std::vector<unsigned char>& y) {
  x.insert(x.end(), y.begin(), y.end());
  return x;
}

const DamageCase kDamageCases[] = {
    {"NegativeLength",
     [](const auto&, const auto&) {
       // As a signed 32-bit value 0xFFFFFFF0 is -16, and the file holds no valid record before it.
       return std::vector<unsigned char>{0xFF, 0xFF, 0xFF, 0xF0, 1, 2, 3, 4, 5, 6, 7, 8};
     },
     {},
     {"new.txt"}},
    {"HugeLength",
     [](const auto&, const auto&) {
       // The length claims about two gigabytes while only eight bytes follow.
       return std::vector<unsigned char>{0x7F, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8};
     },
     {},
     {"new.txt"}},
    {"NegativeLengthAfterAGoodRecord",
     [](const auto& a, const auto&) {
       // The good record of a.txt is followed by 0x80000000, which is the most negative 32-bit
       // value.
       return Join(a, {0x80, 0x00, 0x00, 0x00, 1, 2, 3, 4});
     },
     {"a.txt"},
     {"new.txt", "a.txt"}},
    {"LengthPastTheEnd",
     [](const auto& a, const auto&) { return ClaimingMore(a, 100); },
     {"a.txt"},
     {"new.txt", "a.txt"}},
    {"TailOfThreeBytes",
     [](const auto& a, const auto&) {
       // Three bytes after a good record are too few to hold a length field.
       return Join(a, {0, 0, 0});
     },
     {"a.txt"},
     {"new.txt", "a.txt"}},
    {"TailOfFourBytes",
     [](const auto& a, const auto&) {
       // The length field claims 16 bytes, but nothing follows it.
       return Join(a, {0, 0, 0, 0x10});
     },
     {"a.txt"},
     {"new.txt", "a.txt"}},
    {"EmptyRecordThenAGoodOne",
     [](const auto&, const auto& b) {
       // A record of length zero comes before the good record of b.txt, which must still be read.
       return Join({0, 0, 0, 0}, b);
     },
     {"b.txt"},
     {"new.txt", "b.txt"}},
    {"JunkRecordThenAGoodOne",
     [](const auto& a, const auto&) {
       // Eight bytes that are not an alias record come before a good one, and only the good one
       // shows.
       return Join({0, 0, 0, 8, 'n', 'o', 't', ' ', 'a', 'n', 'y', '!'}, a);
     },
     {"a.txt"},
     {"new.txt", "a.txt"}},
};

class DamagedRecents : public tb::test::RecentsFixture,
                       public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedRecents, ReadsWhatIsThereAndRewritesCleanly) {
  FSSpec a = Item("a.txt");
  FSSpec b = Item("b.txt");
  FSSpec added = Item("new.txt");
  const DamageCase& c = GetParam();
  // The records are real ones made from a.txt and b.txt, so the good parts of each damaged file
  // resolve to existing items.
  SetRecentsBytes(c.bytes(RecordOf(a), RecordOf(b)));

  std::vector<std::string> texts = BuildTexts();
  if (c.shown.empty()) {
    EXPECT_THAT(texts, ElementsAre(kNothing));
  } else {
    EXPECT_THAT(texts, ElementsAreArray(c.shown));
  }
  // Recording new.txt rewrites the list: new.txt comes first, followed only by the records that
  // were shown.
  EXPECT_EQ(AddRecentItem(&added), noErr);
  EXPECT_THAT(RecordNames(), ElementsAreArray(c.afterAdding));
}

// The case's own name becomes the instance name, so a failure identifies which damage caused it.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedRecents, ::testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
