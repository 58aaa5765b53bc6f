/*
 * Tests the process list that processes share through a runtime directory. Each registered process
 * leaves a private '<pid>.process' entry there, and GetNextProcess, GetProcessInformation and the
 * front-process calls read those entries back from other processes. Child processes run a lambda
 * through ChildProcess, and Start's result is checked against what that lambda returns. A walk of
 * the list prunes entries of dead processes and of pids whose start time no longer matches. A list
 * read or a registration also clears sockets and temporary files that dead processes left behind.
 * A runtime directory that others can write, that is reached through a symlink or that is owned by
 * another user is refused with permErr.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

#include <Files.h>
#include <FourCharCodes.h>
#include <HostProcesses.h>
#include <PascalStrings.h>
#include "tests/support/child_process.h"
#include "tests/support/temp_system_disk.h"
#include "toolbox/processes/entry_file.h"
#include "toolbox/processes/proc_stat.h"
#include "toolbox/processes/processes.h"

namespace {

namespace fs = std::filesystem;
using tb::test::ChildProcess;

// Each test gets a temporary system disk whose runtime directory holds the process entries.
class ProcessRegistry : public tb::test::TempSystemDisk {
 protected:
  void SetUp() override {
    TempSystemDisk::SetUp();
    // The walk refuses a directory that others can write, so the mode is set explicitly.
    chmod(runtime().c_str(), 0700);  // whatever the umask made of it
  }

  // Starts from kNoProcess and steps until procNotFound; the 100-pid cap stops a walk that never
  // ends, and the serial number must come back reset to kNoProcess.
  static std::set<pid_t> Walk() {
    std::set<pid_t> pids;
    ProcessSerialNumber psn{0, kNoProcess};
    OSErr err;
    while ((err = GetNextProcess(&psn)) == noErr) {
      EXPECT_EQ(psn.highLongOfPSN, 0u);
      pids.insert(static_cast<pid_t>(psn.lowLongOfPSN));
      if (pids.size() > 100) break;
    }
    EXPECT_EQ(err, procNotFound);
    EXPECT_EQ(psn.lowLongOfPSN, static_cast<UInt32>(kNoProcess));
    return pids;
  }

  // processInfoLength must be set or the call fails with paramErr, as tested below; with a null
  // name no name is copied out.
  static ProcessInfoRec Info(pid_t pid, StringPtr name = nullptr) {
    ProcessInfoRec info{};
    info.processInfoLength = sizeof info;
    info.processName = name;
    ProcessSerialNumber psn{0, static_cast<UInt32>(pid)};
    EXPECT_EQ(GetProcessInformation(&psn, &info), noErr) << pid;
    return info;
  }

  // Registers with type 'APPL', name "child" and no bundle path; the mode is passed through, so
  // modeOnlyBackground makes a daemon.
  static int RegisterAs(OSType signature, UInt32 mode = 0) {
    return tb::processes::RegisterCurrentProcess('APPL', signature, "child", {}, mode);
  }
};

// The lambda runs in the child, so the child's registration is seen by this process only through
// the runtime directory.
TEST_F(ProcessRegistry, ListsItselfAndAnotherProcessWithItsSignature) {
  ProcessSerialNumber self;
  ASSERT_EQ(GetCurrentProcess(&self), noErr);
  EXPECT_EQ(self.highLongOfPSN, 0u);
  EXPECT_EQ(self.lowLongOfPSN, static_cast<UInt32>(getpid()));
  struct stat st;
  // The entry file is named after the pid and must be readable and writable by the owner only.
  ASSERT_EQ(stat((runtime() / (std::to_string(getpid()) + ".process")).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  ChildProcess child;
  ASSERT_EQ(child.Start([] { return RegisterAs('XCEL'); }), noErr);
  EXPECT_EQ(Walk(), (std::set<pid_t>{getpid(), child.pid()}));

  Str31 name;
  ProcessInfoRec mine = Info(getpid(), name);
  EXPECT_EQ(mine.processType, 'APPL');
  // The type and signature checked here for the test process itself come from registration outside
  // this test.
  EXPECT_EQ(mine.processSignature, tb::FourCC("????"));
  EXPECT_EQ(tb::PascalView(name), "test_toolbox_processes");
  ProcessInfoRec other = Info(child.pid());
  EXPECT_EQ(other.processSignature, 'XCEL');
  EXPECT_EQ(other.processNumber.lowLongOfPSN, static_cast<UInt32>(child.pid()));
  // The child's launcher is reported as the parent's pid.
  EXPECT_EQ(other.processLauncher.lowLongOfPSN, static_cast<UInt32>(getpid()));

  ProcessSerialNumber found;
  ASSERT_EQ(GetProcessForPID(child.pid(), &found), noErr);
  pid_t pid = 0;
  ASSERT_EQ(GetProcessPID(&found, &pid), noErr);
  EXPECT_EQ(pid, child.pid());
  Boolean same = false;
  ProcessSerialNumber current{0, kCurrentProcess};
  // kCurrentProcess and the serial number GetCurrentProcess gave compare as the same process.
  ASSERT_EQ(SameProcess(&current, &self, &same), noErr);
  EXPECT_TRUE(same);
  ASSERT_EQ(SameProcess(&current, &found, &same), noErr);
  EXPECT_FALSE(same);
}

// The front process lives in the shared directory, so a front set in one process is what another
// process reads back.
TEST_F(ProcessRegistry, FrontProcessIsSharedBetweenProcesses) {
  ProcessSerialNumber self, front;
  ASSERT_EQ(GetCurrentProcess(&self), noErr);
  ChildProcess child;
  // The child brings itself to the front; the parent sees it there.
  ASSERT_EQ(child.Start([] {
    RegisterAs('XCEL');
    ProcessSerialNumber current{0, kCurrentProcess};
    return SetFrontProcess(&current);
  }),
            noErr);
  ASSERT_EQ(GetFrontProcess(&front), noErr);
  EXPECT_EQ(front.lowLongOfPSN, static_cast<UInt32>(child.pid()));

  ASSERT_EQ(SetFrontProcess(&self), noErr);
  ASSERT_EQ(GetFrontProcess(&front), noErr);
  EXPECT_EQ(front.lowLongOfPSN, self.lowLongOfPSN);

  // A front process that exits leaves the most recently started live one in front.
  ProcessSerialNumber childPsn{0, static_cast<UInt32>(child.pid())};
  ASSERT_EQ(SetFrontProcess(&childPsn), noErr);
  // Once the front child has stopped, the front falls back to this process, the most recently
  // started one still alive.
  child.Stop();
  ASSERT_EQ(GetFrontProcess(&front), noErr);
  EXPECT_EQ(front.lowLongOfPSN, self.lowLongOfPSN);

  ChildProcess daemon;
  ASSERT_EQ(daemon.Start([] { return RegisterAs('dmn ', modeOnlyBackground); }), noErr);
  ProcessSerialNumber daemonPsn{0, static_cast<UInt32>(daemon.pid())};
  // A background-only process cannot be brought to the front, and the refusal leaves the front
  // process unchanged.
  EXPECT_EQ(SetFrontProcess(&daemonPsn), appIsDaemon);
  ASSERT_EQ(GetFrontProcess(&front), noErr);
  EXPECT_EQ(front.lowLongOfPSN, self.lowLongOfPSN);  // never a background-only process
}

// Stopping the child leaves its entry file behind; the next walk deletes it, and the pid is no
// longer found.
TEST_F(ProcessRegistry, EntriesOfExitedProcessesArePruned) {
  ChildProcess child;
  ASSERT_EQ(child.Start([] { return RegisterAs('XCEL'); }), noErr);
  pid_t gone = child.pid();
  fs::path entry = runtime() / (std::to_string(gone) + ".process");
  ASSERT_TRUE(fs::exists(entry));
  child.Stop();

  EXPECT_EQ(Walk(), (std::set<pid_t>{getpid()}));
  EXPECT_FALSE(fs::exists(entry));
  ProcessSerialNumber psn{0, static_cast<UInt32>(gone)};
  ProcessInfoRec info{};
  info.processInfoLength = sizeof info;
  EXPECT_EQ(GetProcessInformation(&psn, &info), procNotFound);
}

// An entry whose start time is one tick off the live process's start time is taken for a stale
// one: it is skipped and its file is deleted.
TEST_F(ProcessRegistry, EntryForAReusedPidIsIgnored) {
  // A running process that never registered stands in for one that took over a dead pid.
  ChildProcess stranger;
  ASSERT_EQ(stranger.Start([] { return 0; }), 0);
  auto stat = tb::processes::ReadProcStat(stranger.pid());
  ASSERT_TRUE(stat);
  tb::processes::ProcessEntry entry{
      stranger.pid(), stat->startTime + 1, 'APPL', 'OLD ', 0, "old", ""};
  fs::path path = runtime() / tb::processes::EntryFileName(stranger.pid());
  tb::test::WriteBytes(path, [&] {
    auto bytes = tb::processes::EncodeEntry(entry);
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
  }());
  EXPECT_EQ(Walk(), (std::set<pid_t>{getpid()}));
  EXPECT_FALSE(fs::exists(path));

  // The same entry with the right start time is listed.
  entry.startTime = stat->startTime;
  auto bytes = tb::processes::EncodeEntry(entry);
  tb::test::WriteBytes(path, std::vector<unsigned char>(bytes.begin(), bytes.end()));
  EXPECT_EQ(Walk(), (std::set<pid_t>{getpid(), stranger.pid()}));
}

TEST_F(ProcessRegistry, RuntimeDirectoryOthersCanWriteIsRefused) {
  // A world-writable runtime directory makes registration fail and nothing is written there.
  chmod(runtime().c_str(), 0777);
  EXPECT_EQ(tb::processes::RegisterCurrentProcess('APPL', 'TEST', "", {}, 0), permErr);
  ProcessSerialNumber psn{0, kNoProcess};
  EXPECT_EQ(GetNextProcess(&psn), permErr);
  EXPECT_TRUE(fs::is_empty(runtime()));
  // The process still knows itself.
  ASSERT_EQ(GetCurrentProcess(&psn), noErr);
  EXPECT_EQ(Info(getpid()).processSignature, 'TEST');

  // Group write permission alone is enough for a refusal.
  chmod(runtime().c_str(), 0720);
  EXPECT_EQ(GetNextProcess(&psn), permErr);

  fs::path real = root() / "real-run";
  fs::create_directory(real);
  chmod(real.c_str(), 0700);
  fs::path link = root() / "linked-run";
  // A symlink to a directory with mode 0700 is still refused, because the runtime path itself is a
  // link.
  fs::create_directory_symlink(real, link);
  setenv("VANTOREL_RUNTIME_DIR", link.c_str(), 1);
  psn = {0, kNoProcess};
  EXPECT_EQ(GetNextProcess(&psn), permErr);

  // Giving the directory away needs root, so the owner check runs only as root; another user's
  // directory is refused even with mode 0700.
  if (geteuid() == 0) {
    chmod(runtime().c_str(), 0700);
    ASSERT_EQ(chown(runtime().c_str(), 65534, 65534), 0);
    setenv("VANTOREL_RUNTIME_DIR", runtime().c_str(), 1);
    psn = {0, kNoProcess};
    EXPECT_EQ(GetNextProcess(&psn), permErr);
  }
}

// A runtime directory that does not exist is created with its parents, with mode 0700, and the
// walk then finds this process.
TEST_F(ProcessRegistry, RuntimeDirectoryIsCreatedPrivate) {
  fs::path fresh = root() / "nested" / "run";
  setenv("VANTOREL_RUNTIME_DIR", fresh.c_str(), 1);
  ProcessSerialNumber psn{0, kNoProcess};
  ASSERT_EQ(GetNextProcess(&psn), noErr);
  EXPECT_EQ(psn.lowLongOfPSN, static_cast<UInt32>(getpid()));
  EXPECT_EQ(fs::status(fresh).permissions(), fs::perms::owner_all);
}

TEST_F(ProcessRegistry, InformationFromTheBundleAndNameRules) {
  fs::path bundle = disk() / "Applications" / "Finder.app";
  fs::create_directories(bundle / "Contents");
  tb::test::WriteText(bundle / "Contents" / "Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundlePackageType</key><string>FNDR</string>
<key>CFBundleSignature</key><string>MACS</string>
<key>CFBundleName</key><string>Finder</string>
</dict></plist>)");
  // With a zero type and signature and an empty name, all three come from the bundle's Info.plist.
  ASSERT_EQ(tb::processes::RegisterCurrentProcess(0, 0, "", bundle, 0), noErr);
  Str31 name;
  ProcessInfoRec info = Info(getpid(), name);
  EXPECT_EQ(info.processType, 'FNDR');
  EXPECT_EQ(info.processSignature, 'MACS');
  EXPECT_EQ(tb::PascalView(name), "Finder");
  // No FSSpec was passed in, so none is filled.
  EXPECT_EQ(info.processAppSpec, nullptr);
  ProcessSerialNumber self{0, kCurrentProcess};
  EXPECT_EQ(tb::processes::BundlePath(self), bundle);

  // Names are Mac Roman Str31: cut to 31 bytes, '?' for what Mac Roman lacks.
  ASSERT_EQ(tb::processes::RegisterCurrentProcess(
                'APPL', 'ABCD', "Caf\xC3\xA9 \xE4\xB8\xAD and a name far too long, really", {}, 0),
            noErr);
  // The buffer is larger than a Str31 and filled with 0xEE, so any write beyond the length byte
  // and 31 characters would change byte 32.
  unsigned char guard[40];
  std::fill(std::begin(guard), std::end(guard), 0xEE);
  Info(getpid(), guard);
  EXPECT_EQ(tb::PascalView(guard), "Caf\x8E ? and a name far too long,");
  EXPECT_EQ(guard[32], 0xEE);
  // Registering again without a bundle clears the bundle path, and asking for its location gives
  // fnfErr.
  EXPECT_EQ(tb::processes::BundlePath(self), std::nullopt);
  FSRef* noRef = reinterpret_cast<FSRef*>(guard);
  EXPECT_EQ(GetProcessBundleLocation(&self, noRef), fnfErr);

  ProcessInfoRec shortRec{};
  shortRec.processInfoLength = 8;
  // A record length of 8 is too short for the record and is refused with paramErr.
  EXPECT_EQ(GetProcessInformation(&self, &shortRec), paramErr);
  ProcessSerialNumber none{0, kNoProcess};
  info.processName = nullptr;
  // kNoProcess names no process and is a parameter error.
  EXPECT_EQ(GetProcessInformation(&none, &info), paramErr);
  ProcessSerialNumber init{1, 1};
  // A nonzero high word never matches, since every serial number here has a high word of 0.
  EXPECT_EQ(GetProcessInformation(&init, &info), procNotFound);
}

TEST_F(ProcessRegistry, BundleLocationComesFromTheFileManager) {
  fs::path bundle = disk() / "Applications" / "Tool.app";
  fs::create_directories(bundle / "Contents");
  ASSERT_EQ(tb::processes::RegisterCurrentProcess('APPL', 'TOOL', "", bundle, 0), noErr);
  ProcessSerialNumber self{0, kCurrentProcess};
  FSRef location;
  ASSERT_EQ(GetProcessBundleLocation(&self, &location), noErr);
  UInt8 path[1024];
  ASSERT_EQ(FSRefMakePath(&location, path, sizeof path), noErr);
  // The path is compared with the canonical bundle path because the File Manager resolves links in
  // the temporary directory.
  EXPECT_EQ(fs::path(reinterpret_cast<const char*>(path)), fs::canonical(bundle));

  FSSpec appSpec;
  ProcessInfoRec info = {};
  info.processInfoLength = sizeof info;
  info.processAppSpec = &appSpec;
  ASSERT_EQ(GetProcessInformation(&self, &info), noErr);
  // When an FSSpec is passed, its name is the bundle directory's last component.
  EXPECT_EQ(tb::PascalView(appSpec.name), "Tool.app");
}

// What processes killed without cleaning up leave in the runtime directory (their socket and
// entry, a registry file they were writing) is removed the next time the process list is read
// or a process registers; what running processes hold stays.
enum class Trigger { listRead, registration };

// gtest uses this to print the parameter in failure messages.
void PrintTo(Trigger trigger, std::ostream* os) {
  *os << (trigger == Trigger::listRead ? "the list read" : "a process registering");
}

class RegistryLeftovers : public ProcessRegistry, public ::testing::WithParamInterface<Trigger> {
 protected:
  // A socket bound at `path`, listened on while the descriptor returned stays open (or -1).
  static int BindSocket(const fs::path& path, bool listening) {
    // Binding creates the socket file; without listening the descriptor is closed, which leaves a
    // file that nobody accepts connections on.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed, and copying at most one byte less than sun_path keeps it
    // nul-terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    if (listening) {
      EXPECT_EQ(listen(fd, 4), 0);
      return fd;
    }
    close(fd);
    return -1;
  }
  // As if made a minute ago.
  static void Age(const fs::path& path) {
    // Both the access time and the modification time are set to one minute ago, on the link itself
    // if the path is a link.
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 60;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
  }
};

TEST_P(RegistryLeftovers, WhatDeadProcessesLeftIsRemoved) {
  using tb::processes::EntryFileName;
  using tb::processes::SocketFileName;
  using tb::processes::TemporaryFileName;
  // Each serving child registers and, if that succeeds, listens, so it leaves both an entry and a
  // socket.
  auto serve = [] {
    int err = RegisterAs('SERV');
    return err != noErr ? err : tb::ae::StartListening();
  };
  ChildProcess dead, living;
  ASSERT_EQ(dead.Start(serve), noErr);
  ASSERT_EQ(living.Start(serve), noErr);
  const pid_t deadPid = dead.pid();
  // Kill, unlike Stop, gives the child no chance to clean up, so its entry and socket stay in the
  // directory.
  dead.Kill();
  // Running processes that are no toolbox processes, as when a dead one's pid was taken again:
  // one's socket nobody listens on any more, the other's someone listens on.
  ChildProcess refusedOwner, listenedOwner;
  ASSERT_EQ(refusedOwner.Start([] { return 0; }), 0);
  ASSERT_EQ(listenedOwner.Start([] { return 0; }), 0);
  const fs::path refused = runtime() / SocketFileName(refusedOwner.pid());
  const fs::path listened = runtime() / SocketFileName(listenedOwner.pid());
  BindSocket(refused, false);
  int listener = BindSocket(listened, true);
  Age(refused);
  Age(listened);
  // A temporary file named for the dead pid stands in for an entry that pid was writing; the one
  // named for the living pid must survive.
  const fs::path halfWritten = runtime() / TemporaryFileName(EntryFileName(deadPid), deadPid);
  const fs::path beingWritten = runtime() / TemporaryFileName("front", living.pid());
  tb::test::WriteText(halfWritten, "half");
  tb::test::WriteText(beingWritten, "being written");

  // Both triggers must lead to the same clean-up.
  if (GetParam() == Trigger::listRead) {
    EXPECT_EQ(Walk(), (std::set<pid_t>{getpid(), living.pid()}));
  } else {
    ASSERT_EQ(RegisterAs('NEW '), noErr);
  }

  EXPECT_FALSE(fs::exists(runtime() / EntryFileName(deadPid)));
  EXPECT_FALSE(fs::exists(runtime() / SocketFileName(deadPid)));
  EXPECT_FALSE(fs::exists(halfWritten));
  EXPECT_FALSE(fs::exists(refused));
  EXPECT_TRUE(fs::exists(runtime() / EntryFileName(living.pid())));
  EXPECT_TRUE(fs::exists(runtime() / SocketFileName(living.pid())));
  EXPECT_TRUE(fs::exists(beingWritten));
  EXPECT_TRUE(fs::exists(listened));
  // The listener stays open until after the checks, so someone is still listening on that socket
  // during the trigger.
  close(listener);
}

// Parameters are named by hand because enum values have no default test name.
INSTANTIATE_TEST_SUITE_P(Triggers, RegistryLeftovers,
                         ::testing::Values(Trigger::listRead, Trigger::registration),
                         [](const auto& info) {
                           return info.param == Trigger::listRead ? "ListRead" : "Registration";
                         });

}  // namespace
