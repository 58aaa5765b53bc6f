#include "toolbox/processes/leftovers.h"

#include <dirent.h>
#include <errno.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <set>

#include "toolbox/files/posix.h"
#include "toolbox/processes/proc_stat.h"

namespace tb::processes {
namespace {

// A process binds its socket a moment before it listens on it: one this young may be that.
constexpr time_t kListenGraceSeconds = 10;

// Whether a connection to the socket is refused: bound once, listened on by nobody now.
bool NobodyListens(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.native().size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
  files::Fd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) return false;
  if (connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return false;
  return errno == ECONNREFUSED;
}

bool IsOld(const std::filesystem::path& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  return time(nullptr) - st.st_mtim.tv_sec >= kListenGraceSeconds;
}

bool IsLeftSocket(const std::filesystem::path& path, pid_t pid) {
  if (!IsRunning(pid)) return true;
  // The pid taken by another process, or the owner lost its entry: asked directly.
  return IsOld(path) && NobodyListens(path);
}

}  // namespace

void RemoveLeftovers(const std::filesystem::path& dir, const std::vector<ProcessEntry>& live) {
  std::set<pid_t> alive;
  for (const ProcessEntry& entry : live) alive.insert(entry.pid);
  DIR* stream = opendir(dir.c_str());
  if (!stream) return;
  std::vector<std::filesystem::path> left;
  while (dirent* d = readdir(stream)) {
    std::filesystem::path path = dir / d->d_name;
    if (auto pid = PidOfSocketFileName(d->d_name)) {
      if (!alive.count(*pid) && IsLeftSocket(path, *pid)) left.push_back(path);
    } else if (auto writer = WriterOfTemporaryFileName(d->d_name)) {
      if (*writer != getpid() && !IsRunning(*writer)) left.push_back(path);
    }
  }
  closedir(stream);
  for (const auto& path : left) unlink(path.c_str());
}

}  // namespace tb::processes
