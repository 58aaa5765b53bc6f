// The preferences file and the home-page link file byte for byte, as the formats document lays
// them out: each is an empty data file and an AppleDouble sidecar holding the Finder info and
// the resource fork. Written out here so a reader and a writer agreeing on a mistake fail.
#include <gtest/gtest.h>

#include <filesystem>

#include <Files.h>
#include <MacErrors.h>
#include "plugin/prefs/homepage_link.h"
#include "plugin/prefs/preferences.h"
#include "tests/support/info_fixture.h"
#include "tests/support/rewrite_trials.h"

namespace {

namespace fs = std::filesystem;
using tb::test::Ascii;
using tb::test::Concat;
using tb::test::Hex;
using tb::test::Zeros;

// The AppleDouble header with its two entries: Finder info (9) at 50, resource fork (2) at 82.
std::vector<unsigned char> SidecarHeader(const char* forkLength) {
  return Concat({Hex("00051607 00020000"), Ascii("Mac OS X        "), Hex("0002"),
                 Hex("00000009 00000032 00000020"), Hex("00000002 00000052"), Hex(forkLength)});
}

// The system and application areas of a fork made by FSpCreateResFile, as the original
// platform leaves them: the "blank" note, then zeros up to the data at 256.
std::vector<unsigned char> ReservedAreas() {
  auto note = Ascii("This resource fork intentionally left blank   ");
  return Concat({note, Zeros(240 - note.size())});
}

class StoredBytes : public tb::test::InfoFixture {
 protected:
  void SetUp() override {
    InfoFixture::SetUp();
    FSRef folder;
    ASSERT_EQ(FSFindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &folder), noErr);
    UInt8 path[4096];
    ASSERT_EQ(FSRefMakePath(&folder, path, sizeof path), noErr);
    folder_ = reinterpret_cast<const char*>(path);
  }
  fs::path folder_;
};

TEST_F(StoredBytes, PreferencesFile) {
  gPrefs[0] = 0xF5;
  gPrefs[1] = 0x18;
  gPrefs[2] = 0x00;
  gPrefs[3] = 0x01;
  ASSERT_EQ(SavePreferences(), noErr);

  const auto expected = Concat({
      SidecarHeader("0000013A"), Hex("70726566 5156524C 0000"),
      Zeros(22),  // 'pref', 'QVRL', no flags
      // Resource fork: data at 256 (8 bytes), map at 264 (50 bytes).
      Hex("00000100 00000108 00000008 00000032"), ReservedAreas(),
      Hex("00000004 F5180001"),                    // 'pref' 1: its length, then the four bytes
      Hex("00000100 00000108 00000008 00000032"),  // the map's copy of the header
      Hex("00000000 0000 0000 001C 0032"),         // next map, file ref, attributes, offsets
      Hex("0000 70726566 0000 000A"),              // one type, 'pref', one resource, refs at 10
      Hex("0001 FFFF 00 000000 00000000"),         // ID 1, no name, no attributes, data at 0
  });
  EXPECT_EQ(tb::test::ReadBytes(folder_ / "._Vantorel Preferences"), expected);
  EXPECT_EQ(fs::file_size(folder_ / "Vantorel Preferences"), 0u);
}

TEST_F(StoredBytes, HomepageLinkFile) {
  OpenHomepage();
  Requests();
  const auto url = Ascii("https://www.quobrin.com/vantorel/");
  ASSERT_EQ(url.size(), 33u);
  const auto expected = Concat({
      SidecarHeader("000001D8"), Hex("696C6874 4D414353 0000"),
      Zeros(22),  // 'ilht', 'MACS', no flags
      // Resource fork: data at 256 (126 bytes), map at 382 (90 bytes).
      Hex("00000100 0000017E 0000007E 0000005A"), ReservedAreas(),
      // 'drag' 128: one entry naming 'TEXT' 256 and 'url ' 256.
      Hex("00000030"), Hex("00000001 00000000 00000000 00000002"),
      Hex("54455854 00000100 00000000 00000000"), Hex("75726C20 00000100 00000000 00000000"),
      Hex("00000021"), url,  // 'TEXT' 256
      Hex("00000021"), url,  // 'url ' 256
      Hex("00000100 0000017E 0000007E 0000005A"), Hex("00000000 0000 0000 001C 005A"),
      Hex("0002"),                                           // three types
      Hex("64726167 0000 001A"), Hex("54455854 0000 0026"),  // 'drag', 'TEXT'
      Hex("75726C20 0000 0032"),                             // 'url '
      Hex("0080 FFFF 00 000000 00000000"),                   // 'drag' 128 at 0
      Hex("0100 FFFF 00 000034 00000000"),                   // 'TEXT' 256 at 52
      Hex("0100 FFFF 00 000059 00000000"),                   // 'url ' 256 at 89
  });
  EXPECT_EQ(tb::test::ReadBytes(folder_ / "._Vantorel Homepage"), expected);
  EXPECT_EQ(fs::file_size(folder_ / "Vantorel Homepage"), 0u);
}

// The header and reserved areas above are the original platform's own: its sidecars (the
// shared fixtures) start with the same 26 bytes and carry the same empty fork's areas.
TEST_F(StoredBytes, HeaderAndReservedAreasMatchTheOriginalPlatformsFiles) {
  auto fixtures = tb::test::SharedFixtures();
  if (!fixtures) GTEST_SKIP() << "shared fixtures absent";
  auto real = tb::test::ReadBytes(*fixtures / "appledouble" / "extension-hidden.4096");
  ASSERT_EQ(real.size(), 4096u);
  auto header = SidecarHeader("00000000");
  EXPECT_TRUE(std::equal(header.begin(), header.begin() + 26 + 8, real.begin()));
  auto reserved = ReservedAreas();
  EXPECT_TRUE(std::equal(reserved.begin(), reserved.end(), real.begin() + 0xEE2 + 16));
}

}  // namespace
