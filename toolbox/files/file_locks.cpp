#include "toolbox/files/file_locks.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <charconv>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tb::files {
namespace {

using Key = std::pair<uint64_t, uint64_t>;  // device, inode

// /proc/locks, kept open: reading it again from its start gives the list as it is now, in one
// system call.
int LockList() {
  static int fd = open("/proc/locks", O_RDONLY | O_CLOEXEC);
  return fd;
}

std::optional<uint64_t> Number(std::string_view text, int base) {
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// One line of /proc/locks: "1: POSIX  ADVISORY  WRITE 1234 08:02:131 0 EOF", a waiter's with
// "->" after the number. The device is "major:minor" in hexadecimal, the inode in decimal.
std::optional<Key> LockedFile(std::string_view line) {
  std::vector<std::string_view> fields;
  while (!line.empty()) {
    size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    line.remove_prefix(start);
    size_t end = line.find(' ');
    fields.push_back(line.substr(0, end));
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
  }
  size_t at = fields.size() > 1 && fields[1] == "->" ? 6 : 5;
  if (fields.size() <= at) return std::nullopt;
  std::string_view id = fields[at];
  size_t first = id.find(':'), second = id.rfind(':');
  if (first == std::string_view::npos || first == second) return std::nullopt;
  auto major = Number(id.substr(0, first), 16);
  auto minor = Number(id.substr(first + 1, second - first - 1), 16);
  auto inode = Number(id.substr(second + 1), 10);
  if (!major || !minor || !inode) return std::nullopt;
  return Key{makedev(static_cast<unsigned>(*major), static_cast<unsigned>(*minor)), *inode};
}

// Whether the list holds the file; nothing when it cannot be read.
std::optional<bool> ListHolds(Key key) {
  int fd = LockList();
  if (fd < 0) return std::nullopt;
  static std::vector<char> buffer(16384);
  size_t got = 0;
  for (;;) {
    ssize_t n = pread(fd, buffer.data() + got, buffer.size() - got, static_cast<off_t>(got));
    if (n < 0) return std::nullopt;
    got += static_cast<size_t>(n);
    // The kernel fills the buffer as far as the list goes: a read short of it is the end.
    if (n == 0 || got < buffer.size()) break;
    buffer.resize(buffer.size() * 2);
  }
  std::string_view text(buffer.data(), got);
  while (!text.empty()) {
    size_t end = text.find('\n');
    if (LockedFile(text.substr(0, end)) == key) return true;
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return false;
}

}  // namespace

std::optional<bool> FileHasLocks(dev_t dev, ino_t ino) {
  return ListHolds(Key{static_cast<uint64_t>(dev), static_cast<uint64_t>(ino)});
}

}  // namespace tb::files
