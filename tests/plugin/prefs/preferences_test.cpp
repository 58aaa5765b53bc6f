#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <tuple>
#include <vector>

#include <Files.h>
#include <HostStrings.h>
#include <MacMemory.h>
#include <PascalStrings.h>
#include <Resources.h>
#include "plugin/prefs/preferences.h"
#include "tests/support/temp_system_disk.h"

namespace {

using Bytes = std::array<UInt8, 4>;

Bytes Prefs() {
  return {gPrefs[0], gPrefs[1], gPrefs[2], gPrefs[3]};
}
void SetPrefs(Bytes b) {
  std::memcpy(gPrefs, b.data(), 4);
}

class Preferences : public tb::test::TempSystemDisk {
 protected:
  // The record starts as at plug-in load, whatever a test before this one left in it.
  void SetUp() override {
    TempSystemDisk::SetUp();
    SetPrefs({0, 0, 0, 0});
  }

  FSSpec PrefsFile() {
    SInt16 vRefNum;
    SInt32 dirID;
    EXPECT_EQ(
        FindFolder(kOnSystemDisk, kPreferencesFolderType, kDontCreateFolder, &vRefNum, &dirID),
        noErr);
    FSSpec spec;
    FSMakeFSSpec(vRefNum, dirID, tb::PStr("Vantorel Preferences"), &spec);
    return spec;
  }

  // Writes a preferences file holding the given resources, as another writer might have.
  void WritePrefsFile(const std::vector<std::tuple<ResType, SInt16, std::vector<UInt8>>>& rsrcs) {
    FSSpec spec = PrefsFile();
    FSpCreateResFile(&spec, 'QVRL', 'pref', smSystemScript);
    ASSERT_EQ(ResError(), noErr);
    SInt16 file = FSpOpenResFile(&spec, fsRdWrPerm);
    ASSERT_EQ(ResError(), noErr);
    for (const auto& [type, id, data] : rsrcs) {
      Handle h = tb::NewHandleWith(data.data(), static_cast<Size>(data.size()));
      AddResource(h, type, id, tb::PStr(""));
      ASSERT_EQ(ResError(), noErr);
    }
    CloseResFile(file);
  }

  // Sets the map's attribute bits in the fork's bytes, as a file written elsewhere has them:
  // a map marked read-only can't be given that mark through a map that honours it.
  static void SetStoredMapAttributes(const FSSpec& spec, UInt8 bits) {
    SInt16 fork = 0;
    ASSERT_EQ(FSpOpenRF(&spec, fsRdWrPerm, &fork), noErr);
    UInt8 header[8];
    long count = sizeof header;
    ASSERT_EQ(FSRead(fork, &count, header), noErr);
    long mapOffset = (long(header[4]) << 24) | (long(header[5]) << 16) | (long(header[6]) << 8) |
                     long(header[7]);
    ASSERT_EQ(SetFPos(fork, fsFromStart, mapOffset + 22), noErr);  // the map's attributes word
    UInt8 attributes[2] = {0, bits};
    count = sizeof attributes;
    ASSERT_EQ(FSWrite(fork, &count, attributes), noErr);
    FSClose(fork);
  }

  // Every resource of the preferences file: type, ID, name and data.
  struct Stored {
    ResType type;
    SInt16 id;
    std::string name;
    std::vector<UInt8> data;
  };
  std::vector<Stored> ReadPrefsFile(std::initializer_list<ResType> types) {
    std::vector<Stored> found;
    FSSpec spec = PrefsFile();
    SInt16 file = FSpOpenResFile(&spec, fsRdPerm);
    EXPECT_EQ(ResError(), noErr);
    UseResFile(file);
    for (ResType type : types) {
      for (SInt16 i = 1; i <= Count1Resources(type); ++i) {
        Handle h = Get1IndResource(type, i);
        SInt16 id;
        ResType t;
        Str255 name;
        GetResInfo(h, &id, &t, name);
        found.push_back({t, id, std::string(tb::PascalView(name)),
                         std::vector<UInt8>(*h, *h + GetHandleSize(h))});
      }
    }
    CloseResFile(file);
    return found;
  }
};

TEST_F(Preferences, NoFileGivesTheDefaults) {
  LoadPreferences();
  EXPECT_EQ(Prefs(), (Bytes{0xF9, 0x00, 0x00, 0x00}));
}

TEST_F(Preferences, ResetKeepsTheReservedBitAndBytes) {
  SetPrefs({0x00, 0xFF, 0x12, 0x34});
  ResetPreferences();
  EXPECT_EQ(Prefs(), (Bytes{0xF9, 0x01, 0x12, 0x34}));
}

TEST_F(Preferences, StoredRecordIsDecodedBitByBit) {
  WritePrefsFile({{'pref', 1, {0x00, 0xFE, 0x00, 0x00}}});
  LoadPreferences();

  struct Bit {
    int byte;
    UInt8 mask;
    bool set;
  };
  const Bit bits[] = {
      {0, kPrefShowCommands, false},     {0, kPrefShowContents, false},
      {0, kPrefFolderSubmenus, false},   {0, kPrefResolveAliases, false},
      {0, kPrefItalicAliases, false},    {0, kPrefShowInvisibles, false},
      {0, kPrefPackageSubmenus, false},  {0, kPrefShowIcons, false},
      {1, kPrefStyleSymlinks, true},     {1, kPrefBoldApplications, true},
      {1, kPrefHideRecentItems, true},   {1, kPrefPrefsToolbarHidden, true},
      {1, kPrefInfoToolbarHidden, true},
  };
  for (const Bit& b : bits) {
    EXPECT_EQ((gPrefs[b.byte] & b.mask) != 0, b.set)
        << "byte " << b.byte << " mask " << int(b.mask);
  }
  EXPECT_EQ(gPrefs[1] & kPrefRecentCountMask, kPrefRecentCountMask);  // 20 items
}

TEST_F(Preferences, OnlyTheFirstFourBytesOfALongerResourceAreUsed) {
  WritePrefsFile({{'pref', 1, {0x80, 0x40, 0xAA, 0xBB, 0xCC, 0xDD}}});
  LoadPreferences();
  EXPECT_EQ(Prefs(), (Bytes{0x80, 0x40, 0xAA, 0xBB}));
}

TEST_F(Preferences, AShortResourceIsUsedAsFarAsItGoes) {
  WritePrefsFile({{'pref', 1, {0x40}}});
  LoadPreferences();
  EXPECT_EQ(Prefs(), (Bytes{0x40, 0x00, 0x00, 0x00}));
}

TEST_F(Preferences, SaveCreatesTheFileWithOneFourByteResource) {
  SetPrefs({0xC1, 0x18, 0x00, 0x07});
  SavePreferences();

  FSSpec spec = PrefsFile();
  FInfo info;
  ASSERT_EQ(FSpGetFInfo(&spec, &info), noErr);
  EXPECT_EQ(info.fdType, static_cast<OSType>('pref'));
  EXPECT_EQ(info.fdCreator, static_cast<OSType>('QVRL'));

  auto stored = ReadPrefsFile({'pref'});
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].id, 1);
  EXPECT_EQ(stored[0].name, "");
  EXPECT_EQ(stored[0].data, (std::vector<UInt8>{0xC1, 0x18, 0x00, 0x07}));

  SetPrefs({0, 0, 0, 0});
  LoadPreferences();
  EXPECT_EQ(Prefs(), (Bytes{0xC1, 0x18, 0x00, 0x07}));
}

TEST_F(Preferences, SaveReplacesItsResourceAndLeavesOthersAlone) {
  WritePrefsFile({{'pref', 1, {0x00, 0x00, 0x00, 0x00}},
                  {'pref', 2, {0x01, 0x02}},
                  {'STR ', 128, {3, 'a', 'b', 'c'}}});
  SetPrefs({0xF9, 0x20, 0x00, 0x00});
  SavePreferences();
  SavePreferences();

  auto stored = ReadPrefsFile({'pref', 'STR '});
  ASSERT_EQ(stored.size(), 3u);
  std::map<std::pair<ResType, SInt16>, std::vector<UInt8>> byKey;
  for (const auto& s : stored) byKey[{s.type, s.id}] = s.data;
  using Key = std::pair<ResType, SInt16>;
  EXPECT_EQ(byKey[Key('pref', 1)], (std::vector<UInt8>{0xF9, 0x20, 0x00, 0x00}));
  EXPECT_EQ(byKey[Key('pref', 2)], (std::vector<UInt8>{0x01, 0x02}));
  EXPECT_EQ(byKey[Key('STR ', 128)], (std::vector<UInt8>{3, 'a', 'b', 'c'}));
}

// A file whose resource fork is damaged (another writer's garbage, a torn copy) cannot hold
// the record; since it holds nothing else, it is replaced, so saving does not fail for ever.
TEST_F(Preferences, SaveReplacesADamagedFile) {
  FSSpec spec = PrefsFile();
  ASSERT_EQ(FSpCreate(&spec, 'QVRL', 'pref', smSystemScript), noErr);
  SInt16 fork = 0;
  ASSERT_EQ(FSpOpenRF(&spec, fsRdWrPerm, &fork), noErr);
  const char garbage[] = "not a resource fork, just forty-odd bytes";
  long count = sizeof garbage;
  ASSERT_EQ(FSWrite(fork, &count, garbage), noErr);
  FSClose(fork);
  ASSERT_EQ(FSpOpenResFile(&spec, fsRdPerm), -1);
  ASSERT_EQ(ResError(), mapReadErr);

  SetPrefs({0x12, 0x34, 0x56, 0x78});
  EXPECT_EQ(SavePreferences(), noErr);
  auto stored = ReadPrefsFile({'pref'});
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].data, (std::vector<UInt8>{0x12, 0x34, 0x56, 0x78}));
  FInfo info;
  ASSERT_EQ(FSpGetFInfo(&spec, &info), noErr);
  EXPECT_EQ(info.fdType, static_cast<OSType>('pref'));
  EXPECT_EQ(info.fdCreator, static_cast<OSType>('QVRL'));
}

// Another program's bytes in the data fork survive the damaged resource fork's replacement.
TEST_F(Preferences, ReplacingADamagedForkKeepsTheDataFork) {
  FSSpec spec = PrefsFile();
  ASSERT_EQ(FSpCreate(&spec, 'QVRL', 'pref', smSystemScript), noErr);
  const std::string data = "settings another program keeps here";
  SInt16 fork = 0;
  ASSERT_EQ(FSpOpenDF(&spec, fsRdWrPerm, &fork), noErr);
  long count = static_cast<long>(data.size());
  ASSERT_EQ(FSWrite(fork, &count, data.data()), noErr);
  FSClose(fork);
  ASSERT_EQ(FSpOpenRF(&spec, fsRdWrPerm, &fork), noErr);
  const char garbage[] = "garbage where the map should be";
  count = sizeof garbage;
  ASSERT_EQ(FSWrite(fork, &count, garbage), noErr);
  FSClose(fork);

  SetPrefs({0x12, 0x34, 0x56, 0x78});
  EXPECT_EQ(SavePreferences(), noErr);
  EXPECT_EQ(ReadPrefsFile({'pref'}).size(), 1u);
  std::string kept(64, '\0');
  ASSERT_EQ(FSpOpenDF(&spec, fsRdPerm, &fork), noErr);
  count = static_cast<long>(kept.size());
  FSRead(fork, &count, kept.data());
  FSClose(fork);
  kept.resize(static_cast<size_t>(count));
  EXPECT_EQ(kept, data);
}

// When the old record cannot be removed (it is protected, or the map is read-only), the save
// fails and the file keeps its one record; the handle stays the file's, so closing it is safe.
TEST_F(Preferences, ARecordThatCannotBeRemovedStaysTheOnlyOne) {
  struct Case {
    const char* name;
    bool protectRecord;
    bool readOnlyMap;
  };
  const Case cases[] = {{"protected record", true, false}, {"read-only map", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FSSpec spec = PrefsFile();
    FSpDelete(&spec);
    WritePrefsFile({{'pref', 1, {0x80, 0x00, 0x00, 0x00}}});
    SInt16 file = FSpOpenResFile(&spec, fsRdWrPerm);
    ASSERT_EQ(ResError(), noErr);
    UseResFile(file);
    Handle pref = Get1Resource('pref', 1);
    ASSERT_NE(pref, nullptr);
    if (c.protectRecord) SetResAttrs(pref, SInt16(GetResAttrs(pref) | resProtected));
    CloseResFile(file);
    if (c.readOnlyMap) SetStoredMapAttributes(spec, mapReadOnly);

    SetPrefs({0x01, 0x00, 0x00, 0x00});
    EXPECT_NE(SavePreferences(), noErr);
    auto stored = ReadPrefsFile({'pref'});
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].data, (std::vector<UInt8>{0x80, 0x00, 0x00, 0x00}));
  }
}

// A file of the user's own at the sidecar's name, beside a preferences file without metadata
// (written by another program), is never replaced by the record's resource fork.
TEST_F(Preferences, SaveNeverWritesOverAUsersFileOfTheSidecarsName) {
  FSSpec spec = PrefsFile();
  SInt16 vRefNum;
  SInt32 dirID;
  FindFolder(kOnSystemDisk, kPreferencesFolderType, kDontCreateFolder, &vRefNum, &dirID);
  FSSpec folder;
  ASSERT_EQ(FSMakeFSSpec(vRefNum, dirID, nullptr, &folder), noErr);
  FSRef folderRef;
  ASSERT_EQ(FSpMakeFSRef(&folder, &folderRef), noErr);
  UInt8 path[1024];
  ASSERT_EQ(FSRefMakePath(&folderRef, path, sizeof path), noErr);
  std::filesystem::path dir(reinterpret_cast<const char*>(path));
  tb::test::WriteText(dir / "Vantorel Preferences", "");
  const std::string users = "the user's own notes";
  tb::test::WriteText(dir / "._Vantorel Preferences", users);

  SetPrefs({0x12, 0x34, 0x56, 0x78});
  EXPECT_NE(SavePreferences(), noErr);
  auto bytes = tb::test::ReadBytes(dir / "._Vantorel Preferences");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), users);
  ASSERT_EQ(FSMakeFSSpec(spec.vRefNum, spec.parID, spec.name, &spec), noErr);  // still there
}

// A file that cannot be written for another reason (here: locked) is left alone.
TEST_F(Preferences, SaveLeavesALockedFileAlone) {
  SetPrefs({0x80, 0x00, 0x00, 0x00});
  ASSERT_EQ(SavePreferences(), noErr);
  FSSpec spec = PrefsFile();
  ASSERT_EQ(FSpSetFLock(&spec), noErr);
  SetPrefs({0x01, 0x00, 0x00, 0x00});
  EXPECT_NE(SavePreferences(), noErr);
  FSpRstFLock(&spec);
  auto stored = ReadPrefsFile({'pref'});
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].data, (std::vector<UInt8>{0x80, 0x00, 0x00, 0x00}));
}

TEST_F(Preferences, AnotherOpenResourceFileDoesNotStandInForOurs) {
  // A host keeps its own resource file open; its 'pref' 1 is not ours to read.
  FSSpec hostFile;
  SInt16 vRefNum;
  SInt32 dirID;
  FindFolder(kOnSystemDisk, kPreferencesFolderType, kDontCreateFolder, &vRefNum, &dirID);
  FSMakeFSSpec(vRefNum, dirID, tb::PStr("Host Resources"), &hostFile);
  FSpCreateResFile(&hostFile, 'HOST', 'rsrc', smSystemScript);
  SInt16 host = FSpOpenResFile(&hostFile, fsRdWrPerm);
  ASSERT_EQ(ResError(), noErr);
  std::vector<UInt8> foreign = {0x00, 0x00, 0x00, 0x00};
  AddResource(tb::NewHandleWith(foreign.data(), 4), 'pref', 1, tb::PStr(""));
  UpdateResFile(host);

  WritePrefsFile({{'STR ', 128, {0}}});  // our file, without 'pref' 1
  UseResFile(host);
  LoadPreferences();
  EXPECT_EQ(Prefs(), (Bytes{0xF9, 0x00, 0x00, 0x00}));
  CloseResFile(host);
}

}  // namespace
