// Starting the Finder service on demand, so that a request to the Finder never depends on a
// program someone had to start by hand.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include <Processes.h>
#include "toolbox/appleevents/channel.h"

namespace {

namespace fs = std::filesystem;

constexpr OSType kFinderType = 'FNDR';
constexpr OSType kFinderSignature = 'MACS';
constexpr const char* kProgram = "vantorel-desktop";

// The Finder's pid once it is registered and its socket is there; 0 until then.
pid_t ListeningFinder() {
  ProcessSerialNumber psn = {0, kNoProcess};
  while (GetNextProcess(&psn) == noErr) {
    ProcessInfoRec info = {};
    info.processInfoLength = sizeof info;
    if (GetProcessInformation(&psn, &info) != noErr || info.processType != kFinderType ||
        info.processSignature != kFinderSignature) {
      continue;
    }
    pid_t pid = 0;
    if (GetProcessPID(&psn, &pid) != noErr) continue;
    auto socket = tb::ae::SocketPath(pid);
    std::error_code error;
    if (socket && fs::exists(*socket, error)) return pid;
  }
  return 0;
}

bool Executable(const fs::path& path) {
  return !path.empty() && access(path.c_str(), X_OK) == 0 && !fs::is_directory(path);
}

fs::path FinderProgram() {
  if (const char* chosen = getenv("VANTOREL_FINDER_SERVICE"); chosen && *chosen) return chosen;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&LaunchFinderService), &info) && info.dli_fname) {
    std::error_code error;
    fs::path library = fs::canonical(info.dli_fname, error);
    if (!error) {
      fs::path folder = library.parent_path();
      for (const fs::path& candidate :
           {folder / kProgram, folder.parent_path() / "desktop" / kProgram,
            folder.parent_path() / "bin" / kProgram, folder.parent_path() / "Helpers" / kProgram}) {
        if (Executable(candidate)) return candidate;
      }
    }
  }
  if (const char* path = getenv("PATH")) {
    std::stringstream folders(path);
    for (std::string folder; std::getline(folders, folder, ':');) {
      if (!folder.empty() && Executable(fs::path(folder) / kProgram)) {
        return fs::path(folder) / kProgram;
      }
    }
  }
  return {};
}

// Starts the program detached (its own session, reparented to init), so it outlives the
// caller as the Finder outlives every application; started on demand, it ends by itself once
// idle.
bool StartDetached(const fs::path& program) {
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    setsid();
    if (fork() != 0) _exit(0);
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    execl(program.c_str(), program.c_str(), "--headless", "--on-demand",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

OSErr LaunchFinderService(void) {
  if (ListeningFinder()) return noErr;
  fs::path program = FinderProgram();
  if (program.empty() || !StartDetached(program)) return procNotFound;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    if (ListeningFinder()) return noErr;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return procNotFound;
}
