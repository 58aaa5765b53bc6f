/*
 * Keeps the registry: one entry file per process in the runtime directory, plus a "front" marker.
 * This process's entry lives in the mutex-guarded Self state. RegisterCurrentProcess or
 * EnsureRegistered builds it with MakeEntry, and WriteSelf writes it through WriteAtomically and
 * hands its path to exit cleanup. LiveEntries reads every entry with ReadOwnFile and keeps those
 * whose pid still runs with the recorded start time. It prunes the rest and then removes other
 * leftovers. FrontEntry and the process numbers (PsnOfPid, PidOfPsn) build on that list.
 */
#include "toolbox/processes/registry.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

#include <FourCharCodes.h>
#include "toolbox/core/byte_codec.h"
#include "toolbox/processes/bundle_info.h"
#include "toolbox/processes/exit_cleanup.h"
#include "toolbox/processes/leftovers.h"
#include "toolbox/processes/proc_stat.h"

namespace tb::processes {
namespace {

constexpr const char* kFrontMarker = "front";
// The marker is trusted only when its first four bytes hold this value.
constexpr uint32_t kFrontMagic = 'VFRN';
constexpr OSType kDefaultType = 'APPL';
constexpr OSType kDefaultSignature = tb::FourCC("????");

struct Self {
  std::mutex lock;
  pid_t pid = 0;  // the process this state describes; differs from getpid() after a fork
  ProcessEntry entry;
  // True only after the entry file for `pid` was written without error.
  bool written = false;
};
Self& SelfState() {
  static Self self;
  return self;
}

// A regular file of this user in the registry directory, read whole up to `limit` bytes.
std::optional<std::vector<uint8_t>> ReadOwnFile(const std::filesystem::path& path, size_t limit) {
  // With O_NOFOLLOW a symlink fails to open. Files not owned by the effective user are skipped as
  // well.
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  std::optional<std::vector<uint8_t>> result;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid()) {
    // One byte beyond the limit is requested, so an oversized file is detected. With limit 16, a
    // file of 17 bytes gives nothing rather than 16 truncated bytes.
    std::vector<uint8_t> bytes(limit + 1);
    size_t got = 0;
    while (got < bytes.size()) {
      ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    if (got <= limit) {
      bytes.resize(got);
      result = std::move(bytes);
    }
  }
  close(fd);
  return result;
}

// Writes through a temporary file and a rename, so readers see the old or the new file whole.
OSErr WriteAtomically(const std::filesystem::path& dir, const std::string& name,
                      const std::vector<uint8_t>& bytes) {
  // The temporary name carries the pid, so concurrent writers don't share one. A stale one of this
  // pid is removed first because O_EXCL would refuse it.
  std::filesystem::path temp = dir / TemporaryFileName(name, getpid());
  unlink(temp.c_str());
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EACCES ? permErr : ioErr;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // close can report a deferred write error. On a short write or a failing close, the temporary
  // file is removed and the old file stays.
  bool ok = done == bytes.size() && close(fd) == 0;
  if (!ok || rename(temp.c_str(), (dir / name).c_str()) != 0) {
    unlink(temp.c_str());
    return ioErr;
  }
  return noErr;
}

std::string ProgramName() {
  std::string name = program_invocation_short_name ? program_invocation_short_name : "";
  // Falls back to "process" when the short invocation name is missing or empty.
  return name.empty() ? "process" : name;
}

ProcessEntry MakeEntry(OSType type, OSType signature, const std::string& name,
                       const std::filesystem::path& bundlePath, UInt32 mode) {
  ProcessEntry e;
  e.pid = getpid();
  // startTime stays 0 when the process's own stat can't be read.
  if (auto stat = ReadProcStat(e.pid)) e.startTime = stat->startTime;
  BundleFacts facts;
  if (!bundlePath.empty()) {
    std::error_code ec;
    auto absolute = std::filesystem::absolute(bundlePath, ec);
    // Absolute when possible, then normalized. "apps/Foo.app/" becomes "<cwd>/apps/Foo.app",
    // because a trailing slash is dropped (except for "/").
    e.bundlePath = (ec ? bundlePath : absolute).lexically_normal().string();
    if (e.bundlePath.size() > 1 && e.bundlePath.back() == '/') e.bundlePath.pop_back();
    facts = ReadBundleFacts(e.bundlePath);
  }
  // For type, signature and name, an explicit argument wins, then the bundle's facts, then the
  // default; a 0 or empty argument counts as not given.
  e.type = type ? type : facts.type ? facts.type : kDefaultType;
  e.signature = signature ? signature : facts.signature ? facts.signature : kDefaultSignature;
  e.mode = mode | (facts.backgroundOnly ? UInt32{modeOnlyBackground} : 0);
  e.name = !name.empty()           ? name
           : !facts.name.empty()   ? facts.name
           : !e.bundlePath.empty() ? std::filesystem::path(e.bundlePath).stem().string()
                                   : ProgramName();
  if (e.name.size() > kMaxNameBytes) e.name.resize(kMaxNameBytes);
  // A path too long is dropped entirely rather than cut into a wrong one.
  if (e.bundlePath.size() > kMaxPathBytes) e.bundlePath.clear();
  return e;
}

// Must hold the lock.
OSErr WriteSelf(Self& self) {
  std::filesystem::path dir;
  OSErr err = RuntimeDirectory(&dir);
  if (err == noErr) err = WriteAtomically(dir, EntryFileName(self.pid), EncodeEntry(self.entry));
  self.written = err == noErr;
  // Out of the registry when this process ends; a crash leaves it for the next reader.
  if (self.written) {
    // Cleanup is registered only after a successful write, so a failed write never schedules
    // removal.
    RemoveWhenEnding(OwnFile::registryEntry, (dir / EntryFileName(self.pid)).string());
  }
  return err;
}

// Removes an entry file once it is known to name a dead process, unless the process that
// now has the pid has written its own entry in the meantime.
void Prune(const std::filesystem::path& path, const std::optional<ProcessEntry>& seen) {
  // The file is read again in case it was replaced since the first read. If it is now gone or not
  // ours, nothing happens. If the first read was unparsable, the file is removed whatever it holds
  // now.
  auto again = ReadOwnFile(path, kMaxEntryBytes);
  if (!again) return;
  auto now = ParseEntry(*again);
  if (seen && now && (now->pid != seen->pid || now->startTime != seen->startTime)) return;
  unlink(path.c_str());
}

}  // namespace

OSErr RegisterCurrentProcess(OSType type, OSType signature, const std::string& name,
                             const std::filesystem::path& bundlePath, UInt32 mode) {
  OSErr err;
  {
    Self& self = SelfState();
    std::lock_guard guard(self.lock);
    // Taking getpid() here means a forked child registers under its own pid.
    self.pid = getpid();
    self.entry = MakeEntry(type, signature, name, bundlePath, mode);
    err = WriteSelf(self);
  }
  // A process coming in clears away what dead ones left.
  std::vector<ProcessEntry> live;
  // The result is ignored; the call is made for the pruning it does.
  LiveEntries(&live);
  return err;
}

OSErr EnsureRegistered() {
  Self& self = SelfState();
  std::lock_guard guard(self.lock);
  // After a fork, the child's inherited state describes the parent. It is rebuilt with defaults
  // rather than the parent's name, type and mode.
  if (self.pid != getpid()) {
    self.pid = getpid();
    self.entry = MakeEntry(0, 0, "", {}, 0);
    self.written = false;
  }
  if (self.written) {
    // Written once, but the directory may have been emptied (a new login session) since.
    std::filesystem::path dir;
    struct stat st;
    if (RuntimeDirectory(&dir) == noErr &&
        lstat((dir / EntryFileName(self.pid)).c_str(), &st) == 0) {
      return noErr;
    }
  }
  return WriteSelf(self);
}

ProcessEntry CurrentEntry() {
  EnsureRegistered();
  Self& self = SelfState();
  std::lock_guard guard(self.lock);
  return self.entry;
}

OSErr LiveEntries(std::vector<ProcessEntry>* out) {
  // Cleared first, so `out` is empty on any error.
  out->clear();
  std::filesystem::path dir;
  OSErr err = RuntimeDirectory(&dir);
  if (err != noErr) return err;
  DIR* stream = opendir(dir.c_str());
  if (!stream) return ioErr;
  while (dirent* d = readdir(stream)) {
    auto pid = PidOfEntryFileName(d->d_name);
    if (!pid) continue;
    std::filesystem::path path = dir / d->d_name;
    auto bytes = ReadOwnFile(path, kMaxEntryBytes);
    if (!bytes) continue;  // not ours to judge
    auto entry = ParseEntry(*bytes);
    // The pid inside the file must match the one in its name; an entry that doesn't match is
    // pruned like a dead one.
    if (entry && entry->pid == *pid && IsAlive(entry->pid, entry->startTime)) {
      out->push_back(std::move(*entry));
    } else {
      Prune(path, entry);
    }
  }
  closedir(stream);
  // Leftovers are judged against the entries that survived.
  RemoveLeftovers(dir, *out);
  // Pid order is what lets GetNextProcess resume after a given pid.
  std::sort(out->begin(), out->end(),
            [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
  return noErr;
}

OSErr FrontEntry(ProcessEntry* out) {
  std::vector<ProcessEntry> live;
  OSErr err = LiveEntries(&live);
  if (err != noErr) return err;
  std::filesystem::path dir;
  RuntimeDirectory(&dir);
  // The marker: 'VFRN' (4), pid (4), start time (8).
  if (auto marker = ReadOwnFile(dir / kFrontMarker, 16); marker && marker->size() == 16) {
    core::ByteReader in(*marker);
    uint32_t magic = 0, pid = 0;
    uint64_t startTime = 0;
    // The marker counts only when it is exactly 16 bytes with the magic and names a live,
    // non-background entry with the same start time. A marker for a reused pid falls through.
    if (in.ReadU32(&magic) && magic == kFrontMagic && in.ReadU32(&pid) && in.ReadU64(&startTime)) {
      for (const ProcessEntry& e : live) {
        if (e.pid == static_cast<pid_t>(pid) && e.startTime == startTime &&
            !(e.mode & modeOnlyBackground)) {
          *out = e;
          return noErr;
        }
      }
    }
  }
  // Latest start time wins, ties going to the higher pid: entries started at 500 with pids 40 and
  // 70 give 70.
  const ProcessEntry* latest = nullptr;
  for (const ProcessEntry& e : live) {
    if (e.mode & modeOnlyBackground) continue;
    if (!latest || e.startTime > latest->startTime ||
        (e.startTime == latest->startTime && e.pid > latest->pid)) {
      latest = &e;
    }
  }
  if (!latest) return procNotFound;
  *out = *latest;
  return noErr;
}

// The entry is written as given, without checking that it is live; FrontEntry checks that when
// reading.
OSErr MarkFront(const ProcessEntry& entry) {
  std::filesystem::path dir;
  OSErr err = RuntimeDirectory(&dir);
  if (err != noErr) return err;
  core::ByteWriter out;
  out.PutU32(kFrontMagic);
  out.PutU32(static_cast<uint32_t>(entry.pid));
  out.PutU64(entry.startTime);
  return WriteAtomically(dir, kFrontMarker, out.bytes());
}

ProcessSerialNumber PsnOfPid(pid_t pid) {
  // Per the header, pids above kCurrentProcess become {0, pid}: pid 1234 gives {0, 1234}, while
  // pid 1 gives {1, 1}.
  if (pid > kCurrentProcess) return {0, static_cast<UInt32>(pid)};
  return {1, static_cast<UInt32>(pid)};
}

std::optional<pid_t> PidOfPsn(const ProcessSerialNumber& psn) {
  if (psn.highLongOfPSN == 0) {
    // kCurrentProcess means this process. Numbers at or below kSystemProcess, or beyond what pid_t
    // holds, have no pid.
    if (psn.lowLongOfPSN == kCurrentProcess) return getpid();
    if (psn.lowLongOfPSN <= kSystemProcess || psn.lowLongOfPSN > 0x7FFFFFFF) return std::nullopt;
    return static_cast<pid_t>(psn.lowLongOfPSN);
  }
  // The high word 1 carries only the pids that collide with the constants, undoing PsnOfPid.
  if (psn.highLongOfPSN == 1 && psn.lowLongOfPSN >= 1 && psn.lowLongOfPSN <= kCurrentProcess) {
    return static_cast<pid_t>(psn.lowLongOfPSN);
  }
  return std::nullopt;
}

}  // namespace tb::processes
