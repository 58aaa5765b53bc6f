/*
 * Sets up a plug-in fixture whose menu pool holds fresh menus and whose preferences are reset, and
 * points recents_ at the recents file in the Preferences folder, requiring that file not to exist
 * yet. Build and BuildTexts run BuildRecentMenu into pool menu 2 and read back its rows. The file
 * helpers read and rewrite the data fork whole, and RecordNames parses it as a run of
 * length-prefixed alias records, resolving each to a name. SetUp must run first, since every file
 * helper works through recents_; TearDown disposes each pool menu before releasing the bundle.
 */
#include "tests/plugin/menu/recents_support.h"

#include <Aliases.h>
#include <CFString.h>
#include <CFURL.h>
#include <HostStrings.h>
#include <MacErrors.h>
#include <MacMemory.h>
#include <PascalStrings.h>
#include "plugin/entry/menu_cycle.h"
#include "plugin/menu/menu_pool.h"
#include "plugin/menu/recent_items.h"
#include "plugin/prefs/preferences.h"
#include "tests/support/plugin_bundle.h"

namespace tb::test {

void RecentsFixture::SetUp() {
  PluginFixture::SetUp();
  tb::test::LoadPluginBundle(installedBundle());
  for (MenuRef& m : gMenuPool) CreateNewMenu(0, 0, &m);
  ResetPreferences();
  SInt16 vRefNum;
  SInt32 dirID;
  ASSERT_EQ(FindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &vRefNum, &dirID),
            noErr);
  // FSMakeFSSpec still fills the spec when the file is absent but returns fnfErr, so this both
  // sets recents_ and checks that each test starts without a recents file.
  ASSERT_EQ(FSMakeFSSpec(vRefNum, dirID, tb::PStr("Vantorel Recents"), &recents_), fnfErr);
}

void RecentsFixture::TearDown() {
  for (MenuRef& m : gMenuPool) {
    DisposeMenu(m);
    // Clearing each slot leaves no disposed MenuRef behind for a later SetUp or test to touch.
    m = nullptr;
  }
  tb::test::ReleasePluginBundle();
  PluginFixture::TearDown();
}

void RecentsFixture::SetCountBits(UInt8 bits) {
  // Only the bits under kPrefRecentCountMask are cleared, so the other style bits survive; `bits`
  // is ORed in unmasked and must lie inside the mask.
  gPrefs[kPrefsStyleByte] =
      static_cast<UInt8>((gPrefs[kPrefsStyleByte] & ~kPrefRecentCountMask) | bits);
}

std::vector<MenuRow> RecentsFixture::Build() {
  BuildRecentMenu(&gMenuPool[2]);
  return MenuRowsOf(gMenuPool[2]);
}

std::vector<std::string> RecentsFixture::BuildTexts() {
  std::vector<std::string> texts;
  for (const MenuRow& row : Build()) texts.push_back(row.text);
  return texts;
}

bool RecentsFixture::RecentsFileExists() {
  FSRef ref;
  // An FSRef can be made only for an object that exists, so success here means the file is
  // present.
  return FSpMakeFSRef(&recents_, &ref) == noErr;
}

std::vector<unsigned char> RecentsFixture::RecentsBytes() {
  SInt16 file = 0;
  // EXPECT rather than ASSERT, because an ASSERT cannot return from a function that returns a
  // value; after a failed open the read goes on with a zero refnum.
  EXPECT_EQ(FSpOpenDF(&recents_, fsRdPerm, &file), noErr);
  long length = 0;
  GetEOF(file, &length);
  std::vector<unsigned char> bytes(static_cast<size_t>(length));
  long count = length;
  if (length > 0) {
    EXPECT_EQ(FSRead(file, &count, bytes.data()), noErr);
  }
  FSClose(file);
  return bytes;
}

void RecentsFixture::SetRecentsBytes(const std::vector<unsigned char>& bytes) {
  if (!RecentsFileExists()) {
    // The file is created with this creator and type only when it is missing; an existing file
    // keeps its own.
    ASSERT_EQ(FSpCreate(&recents_, 'QVRL', 'pref', smSystemScript), noErr);
  }
  SInt16 file = 0;
  ASSERT_EQ(FSpOpenDF(&recents_, fsRdWrPerm, &file), noErr);
  // Truncating first means shorter new contents leave no tail of the old ones.
  SetEOF(file, 0);
  long count = static_cast<long>(bytes.size());
  if (count > 0) {
    EXPECT_EQ(FSWrite(file, &count, bytes.data()), noErr);
  }
  FSClose(file);
}

std::vector<std::string> RecentsFixture::RecordNames() {
  std::vector<unsigned char> bytes = RecentsBytes();
  std::vector<std::string> names;
  size_t at = 0;
  while (at < bytes.size()) {
    EXPECT_LE(at + 4, bytes.size()) << "a tail that is no record";
    // The loop stops after the failed expectation, so a short tail is never read as a length.
    if (at + 4 > bytes.size()) break;
    // The prefix is big-endian, e.g. bytes 00 00 01 2C give a record length of 300.
    size_t length = (size_t{bytes[at]} << 24) | (size_t{bytes[at + 1]} << 16) |
                    (size_t{bytes[at + 2]} << 8) | bytes[at + 3];
    at += 4;
    EXPECT_LE(at + length, bytes.size()) << "a record past the end";
    if (at + length > bytes.size()) break;
    Handle h = tb::NewHandleWith(bytes.data() + at, static_cast<Size>(length));
    auto alias = reinterpret_cast<AliasHandle>(h);
    // The alias record's own size field must match the prefix that framed it.
    EXPECT_EQ(GetAliasSize(alias), static_cast<Size>(length)) << "length and record disagree";
    FSSpec target;
    Boolean changed = false;
    // ResolveAlias is given no relative file, and any error puts "?" in place of a name, so the
    // vector always has one entry per record read.
    names.push_back(ResolveAlias(nullptr, alias, &target, &changed) == noErr ? NameOf(target)
                                                                             : "?");
    DisposeHandle(h);
    at += length;
  }
  return names;
}

FSSpec RecentsFixture::Item(const std::string& name) {
  return MakeFile("Users/Shared/Items/" + name);
}

std::vector<unsigned char> RecentsFixture::RecordOf(const FSSpec& item) {
  return AliasRecordOf(item);
}

}  // namespace tb::test
