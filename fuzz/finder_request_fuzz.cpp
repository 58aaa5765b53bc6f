// The Finder service on hostile requests: whole messages, as a sender puts them on the socket,
// carried out as the listener carries them out (decoded, item hints noted, handed to the
// Finder's handlers). Every request is done or answered with an error, never a crash; a reply
// always travels back as a well-formed event. The Trash, copies and launches are recorded only,
// so that no input changes anything outside the target's own folders.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <AppleEvents.h>
#include "desktop/finder_service/finder.h"
#include "toolbox/appleevents/frames.h"
#include "toolbox/appleevents/receive.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Items the seeds name, at the system disk's root (folder ID 2): a document, a folder, a link
// file and an application bundle.
void MakeItems(const fs::path& disk) {
  Write(disk / "Doc", "text");
  Write(disk / "Folder" / "Inner", "inner");
  Write(disk / "Link.webloc",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>URL</key>"
        "<string>https://example.org/</string></dict></plist>\n");
  Write(disk / "App.app" / "Contents" / "Info.plist",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>CFBundleExecutable</key><string>Tool</string></dict></plist>\n");
  Write(disk / "App.app" / "Contents" / "MacOS" / "Tool", "#!/bin/sh\nexit 0\n");
  fs::permissions(disk / "App.app" / "Contents" / "MacOS" / "Tool", fs::perms::owner_all);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static char dir[] = "/tmp/finder-request-fuzz-XXXXXX";
  if (!mkdtemp(dir)) abort();
  atexit([] { std::filesystem::remove_all(dir); });
  fs::path root = dir;
  setenv("VANTOREL_SYSTEM_DISK", (root / "disk").c_str(), 1);
  setenv("VANTOREL_RUNTIME_DIR", (root / "run").c_str(), 1);
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  unsetenv("VANTOREL_FINDER_JOURNAL");
  MakeItems(root / "disk");
  desktop::finder::SetCallbacks({
      .launcher = [](const desktop::finder::LaunchRequest&) { return true; },
      .trash = [](const FSSpec&) { return OSErr{noErr}; },
      .copy = [](const std::string&, const std::string&) { return OSErr{noErr}; },
  });
  if (desktop::finder::InstallHandlers() != noErr) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tb::ae::MessageReader reader;
  reader.Append({data, size});
  std::vector<uint8_t> body, reply;
  while (reader.Next(&body) == tb::ae::MessageReader::Status::kMessage) {
    if (!tb::ae::CarryOut(body, getpid(), &reply)) break;
    if (reply.empty()) continue;
    AppleEvent answer;
    if (tb::ae::DecodeEvent(std::span<const uint8_t>(reply).subspan(4), &answer) != noErr) abort();
    AEDisposeDesc(&answer);
  }
  desktop::finder::ClearJournal();
  return 0;
}
