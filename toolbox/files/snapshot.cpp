#include "toolbox/files/snapshot.h"

#include <dirent.h>
#include <fcntl.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <unordered_map>
#include <vector>

#include "toolbox/core/read_span.h"
#include "toolbox/files/catalog_order.h"
#include "toolbox/files/sidecar.h"
#include "toolbox/host/HostVolumes.h"

namespace tb::files {
namespace {

constexpr size_t kKept = 16;
constexpr int64_t kRacyNanoseconds = 50'000'000;

std::vector<std::unique_ptr<FolderSnapshot>>& Cache() {
  static auto* cache = new std::vector<std::unique_ptr<FolderSnapshot>>;
  return *cache;
}

int64_t Nanos(const timespec& t) {
  return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

bool SameTimes(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_dev == b.st_dev && Nanos(a.st_mtim) == Nanos(b.st_mtim) &&
         Nanos(a.st_ctim) == Nanos(b.st_ctim);
}

bool Current(FolderSnapshot& s, bool continuing) {
  uint64_t epoch = SpanEpoch();
  if (epoch == 0 || s.verifiedIn != epoch) {
    struct stat now;
    timespec birth;
    if (!StatOpen(s.dirFd.get(), &now, &birth) || now.st_nlink == 0 || !SameTimes(now, s.folder)) {
      return false;
    }
    s.folder = now;
    s.verifiedIn = epoch;
    s.sidecarsRead.clear();  // read in a span gone by
  }
  // Taken within the doubt of a change, and the doubt has passed with the folder's times the
  // same: read again once, and the new snapshot is trusted (a racy one would never be).
  if (s.racy && !continuing) {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    int64_t changed = std::max(Nanos(s.folder.st_mtim), Nanos(s.folder.st_ctim));
    if (Nanos(now) - changed >= kRacyNanoseconds) return false;
  }
  return continuing || !s.racy;
}

bool Before(const FolderSnapshot::Entry& a, const FolderSnapshot::Entry& b) {
  return CatalogBefore(a.key, a.name, b.key, b.name);
}

OSErr Fill(FolderSnapshot& s) {
  int fd = dup(s.dirFd.get());
  if (fd < 0) return ErrorFromErrno(errno);
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return ErrorFromErrno(errno);
  }
  std::unordered_map<std::string, SidecarSummary> sidecars;
  // Read into a deque, sorted by place and put in that order in place: a folder of thousands
  // neither moves its names about at every step of the sort nor is copied as it grows.
  std::deque<FolderSnapshot::Entry> entries;
  while (dirent* d = readdir(dir)) {
    std::string_view name = d->d_name;
    if (name == "." || name == "..") continue;
    // Each sidecar is read as it is recognised: its item's listing asks for what it holds.
    if (SidecarSummary summary; ReadSidecarEntry(s.dirFd.get(), name, d->d_type, &summary)) {
      sidecars.emplace(name.substr(2), summary);
      continue;
    }
    entries.push_back({std::string(name), CatalogKey(name), d->d_ino, d->d_type, false});
  }
  closedir(dir);
  if (!sidecars.empty()) {
    for (auto& e : entries) e.hasSidecar = sidecars.count(e.name) != 0;
  }
  s.sidecarsRead = std::move(sidecars);
  s.sidecarsReadIn = SpanEpoch();
  std::vector<uint32_t> order(entries.size());  // order[i]: the entry that goes to place i
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return Before(entries[a], entries[b]); });
  // Each cycle of the permutation is followed once; a place done is marked by its own index.
  for (uint32_t i = 0; i < order.size(); ++i) {
    if (order[i] == i) continue;
    FolderSnapshot::Entry held = std::move(entries[i]);
    uint32_t at = i;
    for (;;) {
      const uint32_t from = order[at];
      order[at] = at;
      if (from == i) {
        entries[at] = std::move(held);
        break;
      }
      entries[at] = std::move(entries[from]);
      at = from;
    }
  }
  s.entries = std::move(entries);
  s.racy = WithinTimestampDoubt(s.folder);
  return noErr;
}

bool Kept(FolderSnapshot* s) {
  if (!s) return false;
  for (auto& kept : Cache()) {
    if (kept.get() == s) return true;
  }
  return false;
}

void Drop(FolderSnapshot* s) {
  std::erase_if(Cache(), [&](auto& kept) { return kept.get() == s; });
}

}  // namespace

const FolderSnapshot::Entry* FolderSnapshot::find(std::string_view leaf) const {
  std::string key = CatalogKey(leaf);
  auto it = std::lower_bound(entries.begin(), entries.end(), 0, [&](const Entry& e, int) {
    return CatalogBefore(e.key, e.name, key, leaf);
  });
  if (it == entries.end() || it->name != leaf) return nullptr;
  return &*it;
}

SidecarSummary FolderSnapshot::sidecarOf(const Entry& entry) const {
  if (sidecarsReadIn != 0 && sidecarsReadIn == SpanEpoch()) {
    if (auto it = sidecarsRead.find(entry.name); it != sidecarsRead.end()) return it->second;
  }
  return ReadSidecarSummary(dirFd.get(), entry.name);
}

FolderSnapshot* CachedSnapshot(Volume* volume, uint32_t folderId, bool continuing) {
  auto& cache = Cache();
  for (size_t i = 0; i < cache.size(); ++i) {
    auto& s = *cache[i];
    if (s.volume != volume || s.folderId != folderId) continue;
    if (!Current(s, continuing)) return nullptr;
    if (i != 0) std::rotate(cache.begin(), cache.begin() + i, cache.begin() + i + 1);
    return cache.front().get();
  }
  return nullptr;
}

FolderSnapshot* CachedSnapshotAt(std::string_view path, bool continuing) {
  for (auto& s : Cache()) {
    if (s->path == path) return Current(*s, continuing) ? s.get() : nullptr;
  }
  return nullptr;
}

Result<FolderSnapshot*> Snapshot(Volume* volume, uint32_t folderId, const std::string& path,
                                 bool continuing) {
  if (auto* s = CachedSnapshot(volume, folderId, continuing)) return s;
  auto s = std::make_unique<FolderSnapshot>();
  s->volume = volume;
  s->folderId = folderId;
  s->path = path;
  s->dirFd.reset(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!s->dirFd) return errno == ENOTDIR ? OSErr{dirNFErr} : ErrorFromErrno(errno);
  if (!StatOpen(s->dirFd.get(), &s->folder, &s->birth)) return ErrorFromErrno(errno);
  s->verifiedIn = SpanEpoch();
  if (OSErr err = Fill(*s); err != noErr) return err;
  auto& cache = Cache();
  std::erase_if(cache,
                [&](auto& old) { return old->volume == volume && old->folderId == folderId; });
  cache.insert(cache.begin(), std::move(s));
  if (cache.size() > kKept) cache.pop_back();
  return cache.front().get();
}

bool WithinTimestampDoubt(const struct stat& folder) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  int64_t changed = std::max(Nanos(folder.st_mtim), Nanos(folder.st_ctim));
  return Nanos(now) - changed < kRacyNanoseconds;
}

std::optional<uint32_t> CountEntries(int dirFd, const std::string& leaf, ino_t* ino) {
  *ino = 0;
  Fd dir(openat(dirFd, leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir) return std::nullopt;
  // The entries read straight from the kernel: a directory stream would ask about the
  // descriptor first, twice, for each folder counted.
  alignas(dirent64) char buffer[16384];
  uint32_t count = 0;
  for (;;) {
    ssize_t got = getdents64(dir.get(), buffer, sizeof buffer);
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* d = reinterpret_cast<const dirent64*>(buffer + at);
      at += d->d_reclen;
      std::string_view name = d->d_name;
      if (name == ".") *ino = d->d_ino;
      if (name == "." || name == ".." || IsSidecarEntry(dir.get(), name, d->d_type)) continue;
      ++count;
    }
  }
  return count;
}

void ForgetSnapshots() {
  Cache().clear();
}

void ReleaseFolders() {
  ForgetSnapshots();
}

void NoteOwnChange() {
  BreakReadSpan();
}

FolderSnapshot* CurrentSnapshotAt(Volume* volume, std::string_view path) {
  for (auto& s : Cache()) {
    if (s->volume == volume && s->path == path) return Current(*s, true) ? s.get() : nullptr;
  }
  return nullptr;
}

SnapshotEdit::SnapshotEdit(std::string_view folderPath, std::string_view otherFolderPath) {
  // A snapshot taken just after a change (racy) is updated too: a change another program made
  // within the same timestamp tick could go unseen, as with a walk in progress, and reading the
  // folder again after each of the toolbox's own changes would make emptying it quadratic.
  first_ = CachedSnapshotAt(folderPath, true);
  if (!otherFolderPath.empty() && otherFolderPath != folderPath) {
    second_ = CachedSnapshotAt(otherFolderPath, true);
  }
  NoteOwnChange();
}

bool SnapshotEdit::KnowsNoSidecar(std::string_view folderPath, std::string_view leaf) {
  FolderSnapshot* s = At(folderPath);
  if (!s || !Kept(s) || s->racy) return false;
  const auto* entry = s->find(leaf);
  return entry && !entry->hasSidecar;
}

FolderSnapshot* SnapshotEdit::At(std::string_view folderPath) {
  if (first_ && first_->path == folderPath) return first_;
  if (second_ && second_->path == folderPath) return second_;
  return nullptr;
}

void SnapshotEdit::Remove(std::string_view folderPath, std::string_view leaf) {
  steps_.push_back({false, std::string(folderPath), std::string(leaf)});
}

void SnapshotEdit::Add(std::string_view folderPath, std::string_view leaf) {
  steps_.push_back({true, std::string(folderPath), std::string(leaf)});
}

void SnapshotEdit::Moved(const std::string& from, const std::string& to) {
  from_ = from;
  to_ = to;
}

void SnapshotEdit::Commit() {
  // Taken from the cache meanwhile (another folder's snapshot pushed it out): nothing to do.
  if (!Kept(first_)) first_ = nullptr;
  if (!Kept(second_)) second_ = nullptr;
  for (auto& step : steps_) {
    FolderSnapshot* s = At(step.folder);
    if (!s) continue;
    using E = FolderSnapshot::Entry;
    E probe{step.leaf, CatalogKey(step.leaf)};
    auto it = std::lower_bound(s->entries.begin(), s->entries.end(), probe, Before);
    bool present = it != s->entries.end() && it->name == step.leaf;
    if (!step.add) {
      if (present) s->entries.erase(it);
      continue;
    }
    struct stat st;
    if (fstatat(s->dirFd.get(), step.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (present) s->entries.erase(it);
      continue;
    }
    probe.ino = st.st_ino;
    probe.type = S_ISDIR(st.st_mode)   ? DT_DIR
                 : S_ISREG(st.st_mode) ? DT_REG
                 : S_ISLNK(st.st_mode) ? DT_LNK
                                       : DT_UNKNOWN;
    probe.hasSidecar = IsSidecarEntry(s->dirFd.get(), "._" + step.leaf, DT_UNKNOWN);
    if (present) {
      *it = std::move(probe);
    } else {
      s->entries.insert(it, std::move(probe));
    }
  }
  NoteOwnChange();
  for (FolderSnapshot* s : {first_, second_}) {
    if (!s) continue;
    struct stat now;
    if (!StatOpen(s->dirFd.get(), &now, nullptr) || now.st_nlink == 0) {
      Drop(s);
      continue;
    }
    // The change was the toolbox's own, and the snapshot was current before it: it is as good
    // as one read now. (A change by another program within the same timestamp tick as this
    // one goes unseen until the folder next changes, as with any snapshot.)
    s->folder = now;
    s->racy = false;
  }
  if (!from_.empty()) {
    for (auto& s : Cache()) {
      std::string& path = s->path;
      if (path == from_) {
        path = to_;
      } else if (path.size() > from_.size() && path.starts_with(from_) &&
                 path[from_.size()] == '/') {
        path = to_ + path.substr(from_.size());
      }
    }
  }
}

}  // namespace tb::files
