// The Finder service under load, for the load benchmarks: the built desktop running headless as
// the Finder on the run's system disk, raw connections to it, and the requests clients send.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include <AppleEvents.h>
#include <Files.h>
#include "bench/bench_support.h"
#include "toolbox/appleevents/frames.h"

namespace bench {

using Clock = std::chrono::steady_clock;

// The headless desktop, as the Finder, on the run's system disk.
class Service {
 public:
  Service() {
    const fs::path& disk = Disk();
    runtime_ = disk / "runtime";
    fs::create_directories(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all);
    setenv("VANTOREL_RUNTIME_DIR", runtime_.c_str(), 1);
    setenv("XDG_DATA_HOME", (disk / "data").c_str(), 1);
    std::ofstream(disk / "Doc") << "doc";
    std::string desktop = std::string(VANTOREL_BINARY_DIR) + "/desktop/vantorel-desktop";
    pid_ = fork();
    if (pid_ == 0) {
      int null = open("/dev/null", O_RDWR);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      setenv("VANTOREL_LAUNCHER", "journal", 1);
      execl(desktop.c_str(), desktop.c_str(), "--headless", static_cast<char*>(nullptr));
      _exit(127);
    }
    socket_ = runtime_ / (std::to_string(pid_) + ".sock");
    for (int i = 0; i < 500 && !fs::exists(socket_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~Service() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

  pid_t pid() const { return pid_; }

  // A raw connection, as a hostile client makes it; -1 when refused.
  int Connect(bool nonBlocking) const {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }

  // "VmRSS" or "VmHWM" of the service, in MiB.
  double Memory(const std::string& field) const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(in, line)) {
      if (line.starts_with(field + ":")) return std::stod(line.substr(field.size() + 1)) / 1024;
    }
    return 0;
  }

 private:
  fs::path runtime_;
  fs::path socket_;
  pid_t pid_ = -1;
};

inline FSSpec DiskItem(const std::string& name, UInt8 length) {
  FSSpec spec{};
  spec.vRefNum = kVantorelSystemDiskVRefNum;
  spec.parID = fsRtDirID;
  std::memset(spec.name + 1, 'D', sizeof spec.name - 1);
  std::memcpy(spec.name + 1, name.data(), std::min(name.size(), sizeof spec.name - 1));
  spec.name[0] = length;
  return spec;
}

inline AppleEvent Request(pid_t finder, AEEventClass cls, AEEventID id) {
  ProcessSerialNumber psn{0, static_cast<UInt32>(finder)};
  AEAddressDesc target;
  AECreateDesc(typeProcessSerialNumber, &psn, sizeof psn, &target);
  AppleEvent event;
  AECreateAppleEvent(cls, id, &target, kAutoGenerateReturnID, kAnyTransactionID, &event);
  AEDisposeDesc(&target);
  return event;
}

inline AppleEvent Reveal(pid_t finder, const FSSpec& item) {
  AppleEvent event = Request(finder, kAEMiscStandards, kAEMakeObjectsVisible);
  AEPutParamPtr(&event, keyDirectObject, typeFSS, &item, sizeof item);
  return event;
}

// The bytes a sender puts on the socket, asking for an answer.
inline std::vector<uint8_t> Message(AppleEvent event) {
  Boolean wanted = true;
  AEPutAttributePtr(&event, keyReplyRequestedAttr, typeBoolean, &wanted, sizeof wanted);
  std::vector<uint8_t> bytes = tb::ae::EncodeMessage(event);
  AEDisposeDesc(&event);
  return bytes;
}

inline void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// Whether the service answers an ordinary request within ten seconds; the time it took.
inline std::pair<bool, double> AskToReveal(pid_t finder) {
  auto start = Clock::now();
  AppleEvent event = Reveal(finder, DiskItem("Doc", 3)), reply;
  OSErr err = AESend(&event, &reply, kAEWaitReply, kAEHighPriority, 600, nullptr, nullptr);
  SInt16 answer = -1;
  if (err == noErr) {
    AEGetParamPtr(&reply, keyErrorNumber, typeShortInteger, nullptr, &answer, sizeof answer,
                  nullptr);
    if (AESizeOfParam(&reply, keyErrorNumber, nullptr, nullptr) != noErr) answer = noErr;
  }
  AEDisposeDesc(&event);
  AEDisposeDesc(&reply);
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return {err == noErr && answer == noErr, ms};
}

}  // namespace bench
