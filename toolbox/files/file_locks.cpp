#include "toolbox/files/file_locks.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <time.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "toolbox/files/posix.h"

namespace tb::files {
namespace {

using Key = std::pair<uint64_t, uint64_t>;  // device, inode

struct Seen {
  std::vector<Key> locked;  // sorted
  int64_t tick = -1;
  uint64_t ownChanges = 0;
  bool valid = false;
};
Seen gSeen;
uint64_t gOwnChanges = 0;

int64_t CoarseNow() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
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

bool ReadLocks(std::vector<Key>* out) {
  auto bytes = ReadWholeFile("/proc/locks");
  if (!bytes) return false;
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  out->clear();
  while (!text.empty()) {
    size_t end = text.find('\n');
    if (auto key = LockedFile(text.substr(0, end))) out->push_back(*key);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  std::sort(out->begin(), out->end());
  return true;
}

}  // namespace

std::optional<bool> FileHasLocks(dev_t dev, ino_t ino) {
  Key key{static_cast<uint64_t>(dev), static_cast<uint64_t>(ino)};
  auto read = [&] {
    gSeen.valid = ReadLocks(&gSeen.locked);
    gSeen.tick = CoarseNow();
    gSeen.ownChanges = gOwnChanges;
  };
  if (!gSeen.valid || gSeen.tick != CoarseNow() || gSeen.ownChanges != gOwnChanges) read();
  if (!gSeen.valid) return std::nullopt;
  if (!std::binary_search(gSeen.locked.begin(), gSeen.locked.end(), key)) return false;
  // A lock seen earlier in the tick may be gone by now: "busy" is said only of a fresh reading.
  read();
  if (!gSeen.valid) return std::nullopt;
  return std::binary_search(gSeen.locked.begin(), gSeen.locked.end(), key);
}

void NoteOwnLocksChanged() {
  ++gOwnChanges;
}

}  // namespace tb::files
