// The Finder without a screen: Apple events only, for the installer's tests and scripts.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include <CarbonEventLoop.h>
#include <DriverInput.h>
#include <HostProcesses.h>
#include <Processes.h>
#include "desktop/finder_service/service.h"

namespace desktop::finder {
namespace {

// Answers the quit event by ending the application event loop, and reports noErr so the sender
// sees the quit as handled.
OSErr HandleQuit(const AppleEvent*, AppleEvent*, SRefCon) {
  QuitApplicationEventLoop();
  return noErr;
}

}  // namespace

OSErr RunHeadless(double seconds, double idleSeconds) {
  OSErr err = tb::processes::RegisterCurrentProcess('FNDR', 'MACS', "Finder", {}, 0);
  if (err != noErr) return err;
  err = InstallHandlers();
  if (err != noErr) return err;
  AEInstallEventHandler(kCoreEventClass, kAEQuitApplication, NewAEEventHandlerUPP(HandleQuit),
                        nullptr, false);
  std::filesystem::path runtime;
  // Holds the runtime folder's inode at start; when the folder cannot be found or examined,
  // runtime is cleared and the session-end check below never runs.
  struct stat runtimeAtStart {};
  if (tb::processes::RuntimeDirectory(&runtime) != noErr ||
      stat(runtime.c_str(), &runtimeAtStart) != 0) {
    runtime.clear();
  }
  using Clock = std::chrono::steady_clock;
  using Seconds = std::chrono::duration<double>;
  // A negative `seconds` means no deadline: the deadline is still computed but only read when
  // seconds >= 0.
  auto deadline = Clock::now() + Seconds(seconds);
  for (;;) {
    double left = kEventDurationForever;
    if (seconds >= 0) {
      left = Seconds(deadline - Clock::now()).count();
      if (left <= 0) break;
    }
    if (idleSeconds >= 0) {
      // Idle time counts from the last request, e.g. idleSeconds 30 with the last request 12 s ago
      // leaves 18 s.
      double idleLeft = idleSeconds - Seconds(Clock::now() - LastRequest()).count();
      if (idleLeft <= 0) break;
      // The session's end takes the runtime folder with it: look once a second.
      struct stat now {};
      if (!runtime.empty() &&
          (stat(runtime.c_str(), &now) != 0 || now.st_ino != runtimeAtStart.st_ino)) {
        break;
      }
      // Caps the wait at one second so the folder is checked again; e.g. with no deadline (left is
      // kEventDurationForever, negative) and 18 s idle left, min(18, 18, 1) waits 1 s.
      left = std::min({left < 0 ? idleLeft : left, idleLeft, 1.0});
    }
    // The loop also ends once a single pass of the event loop reports false.
    if (!tb::events::RunLoopOnce(left)) break;
  }
  return noErr;
}

}  // namespace desktop::finder
