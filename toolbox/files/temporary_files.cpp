/*
 * Creates temporary files beside a target for atomic writes and clears out those left behind by
 * writers that are gone. Each name is the target's leaf with a leading dot, the ".vtmp-" marker
 * and six random letters. MakeTempBeside sweeps the folder before creating its file. The sweep
 * runs at most once per kStaleTemporarySeconds per folder in this process, as tracked by
 * LookedAtLately. It removes only files that IsTemporaryName accepts by shape and that IsStale
 * finds old and unlocked.
 */
#include "toolbox/files/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "toolbox/files/snapshot.h"

namespace tb::files {
namespace {

constexpr std::string_view kMarker = ".vtmp-";
constexpr size_t kRandomLetters = 6;  // mkstemp's XXXXXX

using Clock = std::chrono::steady_clock;

// Whether this process looked at the folder within the last kStaleTemporarySeconds; notes the
// look when it did not.
bool LookedAtLately(const struct stat& folder) {
  // Shared by every thread under the mutex; keyed by device and inode, so a folder reached by
  // different paths counts once.
  static std::mutex lock;
  static std::map<std::pair<dev_t, ino_t>, Clock::time_point> looked;
  std::lock_guard guard(lock);
  auto now = Clock::now();
  auto period = std::chrono::seconds(kStaleTemporarySeconds);
  auto key = std::make_pair(folder.st_dev, folder.st_ino);
  if (auto it = looked.find(key); it != looked.end() && now - it->second < period) return true;
  // At 256 folders the expired looks are pruned; the map grows past that only while every look is
  // still recent.
  if (looked.size() >= 256) {
    std::erase_if(looked, [&](auto& e) { return now - e.second >= period; });
  }
  looked[key] = now;
  return false;
}

// A dead writer's file: regular, unchanged for the whole period, and locked by nobody (when
// the file system cannot say, its age alone decides).
bool IsStale(int dirFd, const char* name) {
  // Non-blocking so a FIFO with a temporary's name cannot hang the sweep; only a regular file can
  // be stale.
  Fd fd(openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat st;
  if (!fd || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  // Age is counted in whole seconds since the last modification.
  if (now.tv_sec - st.st_mtim.tv_sec < kStaleTemporarySeconds) return false;
  // A zeroed probe covers the whole file; any lock that would conflict with a write lock, a read
  // lock included, means a live holder.
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  if (fcntl(fd.get(), F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) return false;
  return true;
}

// "a/b/c" gives "a/b", "/c" gives "/", and "c" gives ".".
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// "/d/notes.txt" gives "/d/.notes.txt.vtmp-XXXXXX"; a leaf already starting with a dot gets no
// second one. The leaf is cut so the name stays within 255 bytes: the suffix takes 12 and the dot
// 1, leaving 242.
std::string TemporaryTemplate(const std::string& path) {
  const std::string suffix = std::string(kMarker) + std::string(kRandomLetters, 'X');
  constexpr size_t kNameLimit = 255;
  size_t slash = path.rfind('/');
  size_t leafStart = slash == std::string::npos ? 0 : slash + 1;
  std::string_view leaf = std::string_view(path).substr(leafStart);
  std::string prefix = leaf.starts_with('.') ? "" : ".";
  size_t kept = std::min(leaf.size(), kNameLimit - suffix.size() - prefix.size());
  return path.substr(0, leafStart) + prefix + std::string(leaf.substr(0, kept)) + suffix;
}

bool IsTemporaryName(std::string_view leaf) {
  // A name needs at least 13 characters: the dot, the six-character marker and six random letters.
  if (!leaf.starts_with('.') || leaf.size() < 1 + kMarker.size() + kRandomLetters) return false;
  size_t marker = leaf.size() - kRandomLetters - kMarker.size();
  if (leaf.substr(marker, kMarker.size()) != kMarker) return false;
  return std::all_of(leaf.end() - kRandomLetters, leaf.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

OSErr MakeTempBeside(const std::string& path, std::string* tempPath, Fd* fd) {
  NoteOwnChange();
  // The sweep runs before the new file exists, so that file is never among its candidates.
  RemoveStaleTemporaries(FolderOf(path));
  *tempPath = TemporaryTemplate(path);
  // mkostemp replaces the Xs in place, so tempPath ends up naming the created file.
  fd->reset(mkostemp(tempPath->data(), O_CLOEXEC));
  if (!*fd) return ErrorFromErrno(errno);
  HoldReadLock(fd->get());
  return noErr;
}

void RemoveStaleTemporaries(const std::string& folder) {
  Fd dirFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat st;
  // The look is noted even when the listing below fails, so the folder is not tried again within
  // the period.
  if (!dirFd || fstat(dirFd.get(), &st) != 0 || LookedAtLately(st)) return;
  // closedir closes the stream's descriptor, so the listing gets a duplicate and dirFd stays open
  // for openat and unlinkat.
  int listFd = fcntl(dirFd.get(), F_DUPFD_CLOEXEC, 0);
  DIR* stream = listFd >= 0 ? fdopendir(listFd) : nullptr;
  if (!stream) {
    if (listFd >= 0) close(listFd);
    return;
  }
  std::vector<std::string> stale;
  while (dirent* d = readdir(stream)) {
    // DT_UNKNOWN is let through because IsStale checks the file type itself.
    if ((d->d_type == DT_REG || d->d_type == DT_UNKNOWN) && IsTemporaryName(d->d_name) &&
        IsStale(dirFd.get(), d->d_name)) {
      stale.emplace_back(d->d_name);
    }
  }
  closedir(stream);
  // Files are removed only after the listing is closed, so the folder does not change while it is
  // read; failed unlinks are ignored.
  for (const std::string& name : stale) unlinkat(dirFd.get(), name.c_str(), 0);
}

}  // namespace tb::files
