// The installer's tests run as the installer does: an executable named "Installer" inside an
// Installer.app whose folder holds the plug-in bundle. The program copies the built
// Installer.app into a temporary folder of its own, puts itself in as the executable, runs
// that copy with the same arguments, and removes the folder afterwards, so tests running side
// by side never share a bundle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (getenv("VANTOREL_INSTALLER_LAYOUT")) {
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
  }
  std::string pattern = (fs::temp_directory_path() / "vantorel-installer-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  fs::path dist = fs::path(pattern) / "Dist";
  fs::path app = dist / "Installer.app";
  fs::path exe = app / "Contents/MacOS/Installer";
  std::error_code error;
  fs::create_directories(dist, error);
  fs::copy(fs::path(VANTOREL_BINARY_DIR) / "Installer.app", app, fs::copy_options::recursive,
           error);
  if (!error)
    fs::copy_file(fs::read_symlink("/proc/self/exe"), exe, fs::copy_options::overwrite_existing,
                  error);
  int status = 1;
  if (!error) {
    setenv("VANTOREL_INSTALLER_LAYOUT", dist.c_str(), 1);
    pid_t child = fork();
    if (child == 0) {
      execv(exe.c_str(), argv);
      _exit(127);
    }
    int waited = 0;
    if (child > 0 && waitpid(child, &waited, 0) == child && WIFEXITED(waited)) {
      status = WEXITSTATUS(waited);
    }
  }
  fs::remove_all(pattern, error);
  return status;
}
