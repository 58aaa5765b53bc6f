// The recents file on hostile bytes: building the Recent Items submenu from it and recording a
// new item over it. No crash, no allocation from an unchecked length, and what the recording
// writes back is always a well-formed list of at most 20 records.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <Files.h>
#include <Menus.h>
#include <PascalStrings.h>
#include "plugin/menu/menu_pool.h"
#include "plugin/menu/recent_items.h"
#include "plugin/prefs/preferences.h"

namespace {

// gRecents is the recents file that takes each input; gItem is a plain text file recorded into it
// on every run.
FSSpec gRecents;
FSSpec gItem;

// Truncates to zero before writing, so a shorter input leaves no bytes from the run before, and an
// empty input gives an empty file.
void WriteAll(const FSSpec& spec, const uint8_t* data, size_t size) {
  SInt16 file = 0;
  if (FSpOpenDF(&spec, fsRdWrPerm, &file) != noErr) abort();
  SetEOF(file, 0);
  long count = static_cast<long>(size);
  if (count > 0) FSWrite(file, &count, data);
  FSClose(file);
}

// The buffer is sized from the file's end-of-file mark, so an empty file gives an empty vector and
// no read.
std::vector<uint8_t> ReadAll(const FSSpec& spec) {
  SInt16 file = 0;
  if (FSpOpenDF(&spec, fsRdPerm, &file) != noErr) abort();
  long length = 0;
  GetEOF(file, &length);
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  long count = length;
  if (length > 0) FSRead(file, &count, bytes.data());
  FSClose(file);
  return bytes;
}

}  // namespace

// Both the system disk and the runtime folder live under a temporary path and are removed at exit;
// kCreateFolder makes the Preferences folder the files go in.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static char dir[] = "/tmp/recents-fuzz-XXXXXX";
  if (!mkdtemp(dir)) abort();
  atexit([] {
    std::filesystem::remove_all(dir);
    std::filesystem::remove_all(std::string(dir) + "-run");
  });
  setenv("VANTOREL_SYSTEM_DISK", dir, 1);
  setenv("VANTOREL_RUNTIME_DIR", (std::string(dir) + "-run").c_str(), 1);
  SInt16 vRefNum;
  SInt32 dirID;
  if (FindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &vRefNum, &dirID) != noErr)
    abort();
  FSMakeFSSpec(vRefNum, dirID, tb::PStr("Vantorel Recents"), &gRecents);
  if (FSpCreate(&gRecents, 'QVRL', 'pref', smSystemScript) != noErr) abort();
  FSMakeFSSpec(vRefNum, dirID, tb::PStr("item"), &gItem);
  if (FSpCreate(&gItem, 'ttxt', 'TEXT', smSystemScript) != noErr) abort();
  for (MenuRef& m : gMenuPool) CreateNewMenu(0, 0, &m);
  ResetPreferences();
  gPrefs[kPrefsStyleByte] |= kPrefRecentCountMask;  // show all 20
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteAll(gRecents, data, size);
  BuildRecentMenu(&gMenuPool[2]);
  // Even an empty or garbled recents file must still give a submenu of at least one item, and
  // never more than kMaxRecentRecords.
  if (CountMenuItems(gMenuPool[2]) < 1 || CountMenuItems(gMenuPool[2]) > kMaxRecentRecords) abort();

  if (AddRecentItem(&gItem) != noErr) abort();
  std::vector<uint8_t> written = ReadAll(gRecents);
  size_t at = 0;
  int records = 0;
  // The rewritten file must be whole records, each a 4-byte big-endian length and that many bytes:
  // 00 00 00 05 followed by five bytes moves at by 9; one to three leftover bytes abort.
  while (at < written.size()) {
    if (at + 4 > written.size()) abort();
    uint32_t length = (uint32_t{written[at]} << 24) | (uint32_t{written[at + 1]} << 16) |
                      (uint32_t{written[at + 2]} << 8) | written[at + 3];
    // The bound is written as a subtraction so a huge length cannot overflow; the check above
    // keeps at + 4 within the size, so it cannot underflow.
    if (length == 0 || length > written.size() - at - 4) abort();
    at += 4 + length;
    ++records;
  }
  // After a successful AddRecentItem the file holds at least that item, so zero records is a
  // failure too.
  if (records < 1 || records > kMaxRecentRecords) abort();
  return 0;
}
