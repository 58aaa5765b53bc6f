/*
 * Keeps the process's table of open forks, keyed by reference number, and does the reads, writes,
 * length changes and whole replacements on them. A data fork works on the item's file through its
 * own descriptor. A resource fork has no descriptor of its own: each read finds its bytes in the
 * item's AppleDouble sidecar, and each write loads, changes and stores the whole sidecar.
 * OpenForkOf fills and registers an OpenFork, the other calls find it through ForkByRefNum and
 * move its mark, and CloseFork erases it. Because forks find their sidecar by path, toolbox
 * renames and exchanges must be reported through NoteForkPathChange and NoteForksExchanged.
 */
#include "toolbox/files/forks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include "toolbox/files/file_locks.h"
#include "toolbox/files/fork_replace.h"
#include "toolbox/files/guard.h"
#include "toolbox/files/sidecar.h"
#include "toolbox/files/temporary_files.h"

namespace tb::files {
namespace {

// Allocated once and never destroyed, so no static-destructor ordering can remove it while a later
// call still uses it.
std::map<SInt16, std::unique_ptr<OpenFork>>& Table() {
  static auto* table = new std::map<SInt16, std::unique_ptr<OpenFork>>;
  return *table;
}

// Linear search for the lowest unused number in 1 to 0x7FFE. It returns 0 when every one is taken,
// which OpenForkOf turns into tmfoErr.
SInt16 FreeRefNum() {
  auto& table = Table();
  for (SInt16 n = 1; n < 0x7FFF; ++n) {
    if (!table.count(n)) return n;
  }
  return 0;
}

// The resource fork's place inside the sidecar; length 0 when there is none.
struct ForkRange {
  // Kept open so ReadFork reads from the same sidecar file whose descriptors were parsed.
  Fd fd;
  uint64_t offset = 0;
  uint64_t length = 0;
};
// Only the first 4096 bytes are parsed for the header and entry descriptors, and the file's size
// is passed along with them. Any failure (no sidecar, an empty read, unreadable descriptors or no
// resource entry) leaves length 0, which ForkLength reports as an empty fork.
ForkRange ResourceRange(const std::string& itemPath) {
  ForkRange out;
  out.fd.reset(open(SidecarPath(itemPath).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!out.fd) return out;
  uint8_t prefix[4096];
  struct stat st;
  ssize_t got = pread(out.fd.get(), prefix, sizeof prefix, 0);
  if (got <= 0 || fstat(out.fd.get(), &st) != 0) return out;
  auto descriptors =
      appledouble::ReadDescriptors(std::span<const uint8_t>(prefix, static_cast<size_t>(got)),
                                   static_cast<uint64_t>(st.st_size));
  if (!descriptors) return out;
  for (auto& d : *descriptors) {
    if (d.id == appledouble::kResourceFork) {
      out.offset = d.offset;
      out.length = d.length;
      break;
    }
  }
  return out;
}

// The new content goes into a file beside the old one that then takes its name, so a reader
// (or a writer killed midway) sees the old fork or the new one. The fork then refers to the
// new file, which keeps the old one's permissions; its ID changes with the inode.
OSErr ReplaceDataFork(OpenFork& fork, const uint8_t* bytes, size_t size) {
  struct stat old;
  // The old file's mode and owner are copied onto the replacement below.
  if (fstat(fork.fd.get(), &old) != 0) return ErrorFromErrno(errno);
  std::string temp;
  Fd fd;
  // Locked from the moment it has the name: busy for other processes.
  if (OSErr err = MakeTempBeside(fork.path, &temp, &fd); err != noErr) return err;
  OSErr err = WriteAll(fd.get(), bytes, size);
  if (err == noErr && fchmod(fd.get(), old.st_mode & 07777) != 0) err = ErrorFromErrno(errno);
  if (err == noErr && (old.st_uid != geteuid() || old.st_gid != getegid())) {
    (void)!fchown(fd.get(), old.st_uid, old.st_gid);  // only an owner's own files keep theirs
  }
  // The data is flushed before the rename, so the name never points at content that is not yet on
  // disk.
  if (err == noErr && fsync(fd.get()) != 0) err = ErrorFromErrno(errno);
  if (err == noErr && rename(temp.c_str(), fork.path.c_str()) != 0) err = ErrorFromErrno(errno);
  // On any failure only the temporary file goes; the fork keeps its old descriptor, inode and
  // mark.
  if (err != noErr) {
    unlink(temp.c_str());
    return err;
  }
  struct stat now;
  // The inode is refreshed so that the writer check in OpenForkOf and IsForkOpen match the new
  // file. Moving the new Fd in releases the old descriptor.
  if (fstat(fd.get(), &now) == 0) fork.ino = now.st_ino;
  fork.fd = std::move(fd);
  fork.mark = static_cast<int64_t>(size);
  return noErr;
}

}  // namespace

// A folder is rejected, as is a permission outside fsCurPerm..fsRdWrPerm. An explicit write
// request fails first with permErr on a locked file, then with opWrErr when another writer of the
// same (dev, ino) and fork kind is open. fsCurPerm takes write access only when neither stands in
// the way and is otherwise read-only, as is fsRdPerm.
OSErr OpenForkOf(const Node& node, ForkKind kind, SInt8 permission, SInt16* refNum) {
  if (node.isFolder()) return notAFileErr;
  if (permission < fsCurPerm || permission > fsRdWrPerm) return paramErr;
  bool locked = IsLocked(node);
  bool writerOpen = false;
  for (auto& [n, f] : Table()) {
    if (f->dev == node.st.st_dev && f->ino == node.st.st_ino && f->kind == kind && f->canWrite) {
      writerOpen = true;
    }
  }
  bool wantWrite = permission == fsWrPerm || permission == fsRdWrPerm;
  if (wantWrite && locked) return permErr;
  if (wantWrite && writerOpen) return opWrErr;
  bool canWrite = wantWrite || (permission == fsCurPerm && !locked && !writerOpen);

  auto fork = std::make_unique<OpenFork>();
  fork->kind = kind;
  fork->path = node.path;
  fork->dev = node.st.st_dev;
  fork->ino = node.st.st_ino;
  fork->canWrite = canWrite;
  // A data fork opens O_RDWR only when it may write. A resource fork opens the data file
  // read-only, for regular files only, just to hold the lock; failing to open it is not an error.
  if (kind == ForkKind::data) {
    fork->fd.reset(open(node.path.c_str(), (canWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC));
    if (!fork->fd) return ErrorFromErrno(errno);
    HoldReadLock(fork->fd.get());
  } else if (S_ISREG(node.st.st_mode)) {
    fork->lockFd.reset(open(node.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fork->lockFd) HoldReadLock(fork->lockFd.get());
  }
  // If no number is free, the unique_ptr is dropped here and takes with it whatever was opened
  // above; *refNum is written only on success.
  fork->refNum = FreeRefNum();
  if (fork->refNum == 0) return tmfoErr;
  *refNum = fork->refNum;
  Table()[*refNum] = std::move(fork);
  return noErr;
}

OpenFork* ForkByRefNum(SInt16 refNum) {
  auto it = Table().find(refNum);
  return it == Table().end() ? nullptr : it->second.get();
}

OSErr CloseFork(SInt16 refNum) {
  return Table().erase(refNum) ? noErr : rfNumErr;
}

// Matches by (dev, ino) and not by path, so it still holds after renames made outside the toolbox.
bool IsForkOpen(const Node& node, ForkKind kind) {
  for (auto& [n, f] : Table()) {
    if (f->dev == node.st.st_dev && f->ino == node.st.st_ino && f->kind == kind) return true;
  }
  return false;
}

// The own table is checked first, then, for a regular file, FileHasLocks's answer when it gives
// one. Otherwise a fresh descriptor asks with F_OFD_GETLK whether a whole-file write lock could be
// placed; any lock held through another open makes l_type differ from F_UNLCK. Open and query
// failures count as not busy.
bool IsBusy(const Node& node) {
  if (IsForkOpen(node, ForkKind::data) || IsForkOpen(node, ForkKind::resource)) return true;
  if (!S_ISREG(node.st.st_mode)) return false;
  if (auto locked = FileHasLocks(node.st.st_dev, node.st.st_ino)) return *locked;
  Fd probe(open(node.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!probe) return false;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (fcntl(probe.get(), F_OFD_GETLK, &lock) != 0) return false;
  return lock.l_type != F_UNLCK;
}

// Matches the item itself or anything below it; the '/' check keeps a move of "/a/b" from touching
// "/a/bc". With from "/a/b" and to "/x", "/a/b/c" becomes "/x/c".
void NoteForkPathChange(const std::string& from, const std::string& to) {
  for (auto& [n, f] : Table()) {
    if (f->path == from) {
      f->path = to;
    } else if (f->path.size() > from.size() && f->path.starts_with(from) &&
               f->path[from.size()] == '/') {
      f->path = to + f->path.substr(from.size());
    }
  }
}

// Each fork keeps its (dev, ino), and with it its content, and takes the other item's path; the
// else-if changes each fork at most once.
void NoteForksExchanged(const Node& a, const Node& b) {
  for (auto& [n, f] : Table()) {
    if (f->dev == a.st.st_dev && f->ino == a.st.st_ino) {
      f->path = b.path;
    } else if (f->dev == b.st.st_dev && f->ino == b.st.st_ino) {
      f->path = a.path;
    }
  }
}

// A resource fork's length is read from the sidecar on every call.
Result<int64_t> ForkLength(OpenFork& fork) {
  if (fork.kind == ForkKind::data) {
    struct stat st;
    if (fstat(fork.fd.get(), &st) != 0) return ErrorFromErrno(errno);
    return static_cast<int64_t>(st.st_size);
  }
  return static_cast<int64_t>(ResourceRange(fork.path).length);
}

// A resource fork reads from the sidecar at its entry's offset plus the mark, clamped to the
// entry's length. With length 100, mark 90 and count 50, ten bytes are read from offset+90. A data
// fork stops at end of file when pread returns 0, and EINTR is retried. An error midway returns
// without moving the mark.
Result<size_t> ReadFork(OpenFork& fork, void* buffer, size_t count) {
  int fd = fork.fd.get();
  uint64_t base = 0, end = UINT64_MAX;
  ForkRange range;
  if (fork.kind == ForkKind::resource) {
    range = ResourceRange(fork.path);
    if (!range.fd || static_cast<uint64_t>(fork.mark) >= range.length) return size_t{0};
    fd = range.fd.get();
    base = range.offset;
    end = range.length;
    count = static_cast<size_t>(std::min<uint64_t>(count, end - static_cast<uint64_t>(fork.mark)));
  }
  size_t done = 0;
  auto* out = static_cast<uint8_t*>(buffer);
  while (done < count) {
    ssize_t n = pread(fd, out + done, count - done, static_cast<off_t>(base + fork.mark + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ErrorFromErrno(errno);
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  fork.mark += static_cast<int64_t>(done);
  return done;
}

// A resource write past the end zero-fills the gap through resize and then stores the whole
// sidecar; the mark moves only when the store succeeds. A data write pwrites at the mark until all
// bytes are written, and a zero-byte write counts as an error.
OSErr WriteFork(OpenFork& fork, const void* buffer, size_t count) {
  if (!fork.canWrite) return wrPermErr;
  const auto* in = static_cast<const uint8_t*>(buffer);
  if (fork.kind == ForkKind::resource) {
    auto sidecar = LoadSidecar(fork.path);
    auto& bytes = sidecar.resourceFork;
    size_t at = static_cast<size_t>(fork.mark);
    if (bytes.size() < at + count) bytes.resize(at + count);
    std::copy(in, in + count, bytes.begin() + static_cast<ptrdiff_t>(at));
    if (OSErr err = StoreSidecar(fork.path, sidecar); err != noErr) return err;
    fork.mark += static_cast<int64_t>(count);
    return noErr;
  }
  size_t done = 0;
  while (done < count) {
    ssize_t n =
        pwrite(fork.fd.get(), in + done, count - done, static_cast<off_t>(fork.mark + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return ErrorFromErrno(errno ? errno : EIO);
    done += static_cast<size_t>(n);
  }
  fork.mark += static_cast<int64_t>(done);
  return noErr;
}

// Shrinking pulls the mark back (mark 50 with length 20 becomes 20); growing leaves it where it
// is.
OSErr SetForkLength(OpenFork& fork, int64_t length) {
  if (!fork.canWrite) return wrPermErr;
  if (length < 0) return posErr;
  if (fork.kind == ForkKind::resource) {
    auto sidecar = LoadSidecar(fork.path);
    sidecar.resourceFork.resize(static_cast<size_t>(length));
    if (OSErr err = StoreSidecar(fork.path, sidecar); err != noErr) return err;
  } else if (ftruncate(fork.fd.get(), length) != 0) {
    return ErrorFromErrno(errno);
  }
  fork.mark = std::min(fork.mark, length);
  return noErr;
}

// Either kind ends with the mark at size, the end of the new content.
OSErr ReplaceFork(OpenFork& fork, const void* bytes, size_t size) {
  if (!fork.canWrite) return wrPermErr;
  const auto* in = static_cast<const uint8_t*>(bytes);
  if (fork.kind == ForkKind::resource) {
    auto sidecar = LoadSidecar(fork.path);
    sidecar.resourceFork.assign(in, in + size);
    if (OSErr err = StoreSidecar(fork.path, sidecar); err != noErr) return err;
    fork.mark = static_cast<int64_t>(size);
    return noErr;
  }
  return ReplaceDataFork(fork, in, size);
}

OSErr ReplaceForkContents(SInt16 refNum, const void* bytes, size_t size) {
  // A null buffer is allowed only with size 0.
  if (!bytes && size) return paramErr;
  return Guarded([&]() -> OSErr {
    OpenFork* fork = ForkByRefNum(refNum);
    if (!fork) return rfNumErr;
    return ReplaceFork(*fork, bytes, size);
  });
}

}  // namespace tb::files
