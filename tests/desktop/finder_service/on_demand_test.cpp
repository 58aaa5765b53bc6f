// A Finder started on demand (for the Installer, say) does not outlive its use: it ends once it
// has had no request for a while, and when the session ends, taking its runtime folder with it.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <AppleEvents.h>
#include <Processes.h>
#include "desktop/finder_service/finder.h"
#include "tests/support/temp_system_disk.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class OnDemand : public tb::test::TempSystemDisk {
 protected:
  // A headless Finder in a child, serving until its socket is there.
  pid_t StartHeadless(double idleSeconds) {
    pid_t child = fork();
    if (child == 0) _exit(desktop::finder::RunHeadless(-1, idleSeconds) == noErr ? 0 : 1);
    fs::path socket = runtime() / (std::to_string(child) + ".sock");
    for (int i = 0; i < 500 && !fs::exists(socket); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(fs::exists(socket));
    return child;
  }
  // Whether the child ended (with status 0) within `seconds`.
  static bool EndsWithin(pid_t child, double seconds) {
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < deadline) {
      int status = 0;
      if (waitpid(child, &status, WNOHANG) == child)
        return WIFEXITED(status) && !WEXITSTATUS(status);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return false;
  }
  // An update request to the Finder by signature, as the plug-in and the installer send them.
  void PostUpdate() {
    OSType finder = 'MACS';
    AEAddressDesc target;
    AECreateDesc(typeApplSignature, &finder, sizeof finder, &target);
    AppleEvent event;
    AECreateAppleEvent(kAEFinderSuite, kAESync, &target, kAutoGenerateReturnID, kAnyTransactionID,
                       &event);
    AppleEvent reply = {typeNull, nullptr};
    AESend(&event, &reply, kAENoReply, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr);
    AEDisposeDesc(&reply);
    AEDisposeDesc(&event);
    AEDisposeDesc(&target);
  }
};

TEST_F(OnDemand, EndsWhenIdleAndRequestsKeepItGoing) {
  pid_t child = StartHeadless(1.0);
  for (int i = 0; i < 6; ++i) {
    PostUpdate();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  }
  // Six requests over 2.4 seconds, none more than a second apart: still serving.
  EXPECT_EQ(waitpid(child, nullptr, WNOHANG), 0);
  EXPECT_TRUE(EndsWithin(child, 5.0));
}

TEST_F(OnDemand, EndsWithTheSession) {
  pid_t child = StartHeadless(600.0);
  fs::remove_all(runtime());
  EXPECT_TRUE(EndsWithin(child, 5.0));
}

TEST_F(OnDemand, AStartedByHandFinderServesOnWhenIdle) {
  pid_t child = StartHeadless(-1);
  EXPECT_FALSE(EndsWithin(child, 1.5));
}

// The toolbox starts the Finder service this way when a program needs one and none runs.
TEST_F(OnDemand, TheFinderTheToolboxStartsEndsOnceIdle) {
  setenv("VANTOREL_FINDER_SERVICE", VANTOREL_BINARY_DIR "/desktop/vantorel-desktop", 1);
  setenv("VANTOREL_FINDER_IDLE_SECONDS", "1", 1);
  ASSERT_EQ(LaunchFinderService(), noErr);
  pid_t finder = 0;
  for (const auto& entry : fs::directory_iterator(runtime())) {
    if (entry.path().extension() == ".sock") finder = std::stoi(entry.path().stem().string());
  }
  ASSERT_GT(finder, 0);
  // Not a child of this process: it is gone once /proc no longer shows it running.
  auto running = [&] {
    std::ifstream stat("/proc/" + std::to_string(finder) + "/stat");
    std::string pid, name, state;
    return stat >> pid >> name >> state && state != "Z";
  };
  auto deadline = Clock::now() + std::chrono::seconds(8);
  while (running() && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(running());
  if (running()) kill(finder, SIGTERM);
}

}  // namespace
