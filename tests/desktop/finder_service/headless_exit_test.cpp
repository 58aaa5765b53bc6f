// A headless Finder ended by a signal (a session closing, a person pressing Ctrl-C, a service
// manager stopping it) takes its socket and its registry entry with it, so that no other
// process finds a Finder that is not there.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <HostProcesses.h>
#include "desktop/finder_service/finder.h"
#include "tests/support/temp_system_disk.h"

namespace {

namespace fs = std::filesystem;

// Whether the process has a handler of its own for the signal (/proc's SigCgt mask).
bool Catches(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("SigCgt:"))
      return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
  }
  return false;
}

class HeadlessExit : public tb::test::TempSystemDisk, public ::testing::WithParamInterface<int> {};

TEST_P(HeadlessExit, ASignalLeavesNoSocketOrEntryBehind) {
  const int signal = GetParam();
  pid_t child = fork();
  if (child == 0) _exit(desktop::finder::RunHeadless(10.0) == noErr ? 0 : 1);
  ASSERT_GT(child, 0);
  const fs::path socket = runtime() / (std::to_string(child) + ".sock");
  const fs::path entry = runtime() / (std::to_string(child) + ".process");
  // Serving, with whatever it does on the signal set up (given up on after a while: a Finder
  // that never catches it ends with it all the same).
  for (int i = 0; i < 500 && !(fs::exists(socket) && Catches(child, signal)); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(fs::exists(socket));
  ASSERT_TRUE(fs::exists(entry));

  ASSERT_EQ(kill(child, signal), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Ended by the signal, as it would have been: whoever sent it sees so.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
  EXPECT_FALSE(fs::exists(socket));
  EXPECT_FALSE(fs::exists(entry));
}

INSTANTIATE_TEST_SUITE_P(EndingSignals, HeadlessExit, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
