#include "toolbox/files/recent_nodes.h"

#include <time.h>

#include <array>

#include "toolbox/files/snapshot.h"

namespace tb::files {
namespace {

// A listing asks about one item at a time, and a call about an item and its folder: a few
// places are enough, and a linear search of them costs less than hashing a name.
constexpr size_t kPlaces = 8;

// A place whose item is no longer taken as read (its path can still serve as a hint).
constexpr uint64_t kExpired = ~uint64_t{0};

struct Place {
  RecentNode recent;
  int64_t readAt = 0;
  uint64_t generation = 0;
};

struct Recent {
  std::array<Place, kPlaces> places;
  size_t next = 0;
  uint64_t generation = 1;
};

Recent& State() {
  static auto* state = new Recent;
  return *state;
}

// The kernel's tick, the clock that file systems take their timestamps from: an item is
// kept within the tick it was read in, where a change could not be told apart by its times
// anyway. (It is also the cheapest clock to read, which matters at eight reads per item.)
int64_t Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

template <typename Match>
RecentNode* Find(Match&& match) {
  Recent& r = State();
  int64_t now = 0;
  for (auto& p : r.places) {
    if (p.generation != r.generation || !match(p.recent)) continue;
    if (now == 0) now = Now();
    // Still in the tick it was read in, and its folder unchanged since (asked once per call):
    // an item another program made, renamed or took away is never taken as it was.
    if (now != p.readAt || !CachedSnapshot(p.recent.node.volume, p.recent.parentId, false)) {
      p.generation = kExpired;
      return nullptr;
    }
    return &p.recent;
  }
  return nullptr;
}

}  // namespace

RecentNode* RecentById(Volume* volume, uint32_t id) {
  return Find([&](const RecentNode& r) { return r.node.id == id && r.node.volume == volume; });
}

RecentNode* RecentChild(Volume* volume, uint32_t parentId, std::string_view leaf) {
  return Find([&](const RecentNode& r) {
    return r.parentId == parentId && r.node.volume == volume && !r.node.isRoot() &&
           r.node.leaf() == leaf;
  });
}

RecentNode* RecentSpec(Volume* volume, uint32_t parentId, std::string_view macRoman) {
  return Find([&](const RecentNode& r) {
    return r.parentId == parentId && r.node.volume == volume && r.specName == macRoman &&
           !macRoman.empty();
  });
}

std::string RecentPathHint(Volume* volume, uint32_t id) {
  for (auto& p : State().places) {
    if (p.recent.node.volume && p.recent.node.id == id && p.recent.node.volume == volume) {
      return p.recent.node.path;
    }
  }
  return {};
}

void RememberNode(const Node& node, uint32_t parentId, const SidecarSummary* sidecar,
                  std::string specName) {
  // Only an item whose folder's snapshot can vouch for it later is kept.
  if (parentId == 0 || node.isRoot()) return;
  Recent& r = State();
  // The same item again takes its old place, so that one item never holds two.
  Place* place = nullptr;
  for (auto& p : r.places) {
    if (p.generation == r.generation && p.recent.node.id == node.id &&
        p.recent.node.volume == node.volume) {
      place = &p;
      break;
    }
  }
  if (!place) {
    place = &r.places[r.next];
    r.next = (r.next + 1) % kPlaces;
  }
  bool sameItem = place->generation == r.generation && place->recent.node.path == node.path &&
                  place->recent.node.st.st_ino == node.st.st_ino;
  if (!sameItem) {
    place->recent.sidecar.reset();
    place->recent.specName.clear();
  }
  place->recent.node = node;
  place->recent.parentId = parentId;
  if (sidecar) place->recent.sidecar = *sidecar;
  if (!specName.empty()) place->recent.specName = std::move(specName);
  place->readAt = Now();
  place->generation = r.generation;
}

void ForgetRecentNodes() {
  ++State().generation;
}

}  // namespace tb::files
