/*
 * Sets up tests that drive the plug-in on a temporary system disk: SetUp installs a copy of the
 * built bundle under the disk's Library/Contextual Menu Items folder and makes the test process
 * the front process with signature 'MACS'. MakeFolder and MakeFile create paths on that disk and
 * turn them into FSSpecs through SpecOf, and Context packs such specs into the list held in
 * context_, which TearDown disposes before the disk itself goes. The free functions find the
 * Preferences folder on the system disk, creating it if needed, to write the preferences file or
 * look for the recents file.
 */
#include "tests/support/plugin_fixture.h"

#include <HostProcesses.h>
#include <HostStrings.h>
#include <MacMemory.h>
#include <PascalStrings.h>
#include <Processes.h>
#include <Resources.h>

namespace tb::test {

void PluginFixture::SetUp() {
  // The base SetUp comes first because disk() must exist before anything is made under it.
  TempSystemDisk::SetUp();
  namespace fs = std::filesystem;
  fs::path folder = disk() / "Library" / "Contextual Menu Items";
  fs::create_directories(folder);
  fs::copy(BuiltBundle(), folder / "Vantorel.plugin", fs::copy_options::recursive);
  BeFrontProcess('MACS');
}

void PluginFixture::TearDown() {
  // context_ is disposed while the disk still exists; it keeps its typeNull start value when
  // Context was never called.
  AEDisposeDesc(&context_);
  TempSystemDisk::TearDown();
}

std::filesystem::path PluginFixture::installedBundle() const {
  return disk() / "Library" / "Contextual Menu Items" / "Vantorel.plugin";
}

void PluginFixture::WriteStrings(const std::string& text) {
  WriteText(installedBundle() / "Contents" / "Resources" / "English.lproj" / "Localizable.strings",
            text);
}

void PluginFixture::BeFrontProcess(OSType signature) {
  ASSERT_EQ(tb::processes::RegisterCurrentProcess('APPL', signature, "Host", {}, 0), noErr);
  ProcessSerialNumber self;
  ASSERT_EQ(GetCurrentProcess(&self), noErr);
  ASSERT_EQ(SetFrontProcess(&self), noErr);
}

bool RecentsFileExists() {
  SInt16 vRefNum;
  SInt32 dirID;
  FSSpec recents;
  // FSMakeFSSpec returns noErr only when the file is there, and a failing FindFolder
  // short-circuits to false.
  return FindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &vRefNum, &dirID) ==
             noErr &&
         FSMakeFSSpec(vRefNum, dirID, tb::PStr("Vantorel Recents"), &recents) == noErr;
}

void WritePrefsFile(const std::vector<UInt8>& bytes) {
  SInt16 vRefNum;
  SInt32 dirID;
  ASSERT_EQ(FindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &vRefNum, &dirID),
            noErr);
  FSSpec spec;
  FSMakeFSSpec(vRefNum, dirID, tb::PStr("Vantorel Preferences"), &spec);
  // The result is not checked, so an existing file keeps its other resources; only the open is
  // checked.
  FSpCreateResFile(&spec, 'QVRL', 'pref', smSystemScript);
  SInt16 file = FSpOpenResFile(&spec, fsRdWrPerm);
  ASSERT_EQ(ResError(), noErr);
  // Get1Resource searches only the file just opened, and removing the old resource first keeps a
  // single 'pref' 1.
  if (Handle old = Get1Resource('pref', 1)) {
    RemoveResource(old);
    DisposeHandle(old);
  }
  AddResource(tb::NewHandleWith(bytes.data(), static_cast<Size>(bytes.size())), 'pref', 1,
              tb::PStr(""));
  ASSERT_EQ(ResError(), noErr);
  CloseResFile(file);
}

FSSpec PluginFixture::SpecOf(const std::filesystem::path& path) {
  FSRef ref;
  FSSpec spec = {};
  // EXPECT, not ASSERT, because the function returns a value; on failure the spec stays zeroed and
  // the path is printed.
  EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr)
      << path;
  EXPECT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr), noErr);
  return spec;
}

FSSpec PluginFixture::MakeFolder(const std::string& relative) {
  std::filesystem::create_directories(disk() / relative);
  return SpecOf(disk() / relative);
}

FSSpec PluginFixture::MakeFile(const std::string& relative, const std::string& content) {
  std::filesystem::create_directories((disk() / relative).parent_path());
  WriteText(disk() / relative, content);
  return SpecOf(disk() / relative);
}

AEDescList& PluginFixture::Context(const std::vector<FSSpec>& items) {
  // Each call replaces the previous list, so the returned reference is good only until the next
  // Context or TearDown.
  AEDisposeDesc(&context_);
  AECreateList(nullptr, 0, false, &context_);
  // Index 0 appends, so the items keep their order.
  for (const FSSpec& item : items) AEPutPtr(&context_, 0, typeFSS, &item, sizeof item);
  return context_;
}

}  // namespace tb::test
