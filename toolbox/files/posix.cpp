/*
 * Maps errno values to toolbox result codes and wraps statx, whole-file reads, complete writes and
 * open-file-description locks for the File Manager. Any errno not listed becomes ioErr.
 */
#include "toolbox/files/posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>

namespace tb::files {

// ENOTEMPTY and EBUSY both read as fBsyErr, and EXDEV, a rename across file systems, becomes
// badMovErr.
OSErr ErrorFromErrno(int error) {
  switch (error) {
    case 0:
      return noErr;
    case ENOENT:
      return fnfErr;
    case ENOTDIR:
      return dirNFErr;
    case EEXIST:
      return dupFNErr;
    case ENOTEMPTY:
      return fBsyErr;
    case EBUSY:
      return fBsyErr;
    case EACCES:
    case EPERM:
      return permErr;
    case EROFS:
      return wPrErr;
    case ENOSPC:
    case EDQUOT:  // a full quota is a full disk to its user
      return dskFulErr;
    case ENAMETOOLONG:
      return bdNamErr;
    case ENOMEM:
      return memFullErr;
    case EMFILE:
    case ENFILE:
      return tmfoErr;
    case EXDEV:
      return badMovErr;
    default:
      return ioErr;
  }
}

namespace {

// Fills a struct stat field by field from statx, with the device rebuilt by makedev. Without a
// birth time, the older of mtime and ctime stands in, compared by seconds only, so equal seconds
// give ctime.
bool Statx(int dirFd, const char* path, int flags, struct stat* st, struct timespec* birth) {
  struct statx x;
  if (statx(dirFd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &x) != 0) return false;
  *st = {};
  st->st_mode = x.stx_mode;
  st->st_ino = x.stx_ino;
  st->st_dev = makedev(x.stx_dev_major, x.stx_dev_minor);
  st->st_nlink = x.stx_nlink;
  st->st_uid = x.stx_uid;
  st->st_gid = x.stx_gid;
  st->st_size = static_cast<off_t>(x.stx_size);
  st->st_blocks = static_cast<blkcnt_t>(x.stx_blocks);
  auto time = [](const statx_timestamp& t) { return timespec{t.tv_sec, t.tv_nsec}; };
  st->st_atim = time(x.stx_atime);
  st->st_mtim = time(x.stx_mtime);
  st->st_ctim = time(x.stx_ctime);
  if (birth) {
    if (x.stx_mask & STATX_BTIME) {
      *birth = time(x.stx_btime);
    } else {
      *birth = st->st_mtim.tv_sec < st->st_ctim.tv_sec ? st->st_mtim : st->st_ctim;
    }
  }
  return true;
}

}  // namespace

bool StatItem(int dirFd, const char* path, struct stat* st, struct timespec* birth) {
  return Statx(dirFd, path, AT_SYMLINK_NOFOLLOW, st, birth);
}

// AT_EMPTY_PATH with an empty path makes statx describe the descriptor itself.
bool StatOpen(int fd, struct stat* st, struct timespec* birth) {
  return Statx(fd, "", AT_EMPTY_PATH, st, birth);
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path) {
  // O_NOFOLLOW refuses a symbolic link. O_NONBLOCK keeps the open from waiting on a FIFO, which
  // fstat then rejects as not regular.
  Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd) return std::nullopt;
  struct stat st;
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::vector<uint8_t> out;
  // The size only presizes the buffer. Reading runs to end of file, so a file that changes size
  // meanwhile is read as it then is.
  out.reserve(static_cast<size_t>(st.st_size));
  uint8_t buffer[65536];
  for (;;) {
    ssize_t n = read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    out.insert(out.end(), buffer, buffer + n);
  }
  return out;
}

OSErr WriteAll(int fd, const uint8_t* bytes, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ErrorFromErrno(errno);
    // A zero-byte write with bytes still left would loop forever, so it ends as ioErr.
    if (n == 0) return ioErr;
    done += static_cast<size_t>(n);
  }
  return noErr;
}

bool HoldReadLock(int fd) {
  // l_start and l_len stay 0, which covers the whole file, including bytes added later.
  // F_OFD_SETLK fails at once on a conflicting lock instead of waiting.
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

}  // namespace tb::files
