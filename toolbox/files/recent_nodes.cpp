#include "toolbox/files/recent_nodes.h"

#include <array>

#include <PascalStrings.h>
#include "toolbox/core/read_span.h"

namespace tb::files {
namespace {

// A listing asks about one item at a time, and a call about an item and its folder: a few
// places are enough, and a linear search of them costs less than hashing a name.
constexpr size_t kPlaces = 8;

// A place whose item is taken as read only within the read span's epoch it was read in (its
// path can still serve as a hint after).
struct Place {
  RecentNode recent;
  uint64_t epoch = 0;
};

struct Recent {
  std::array<Place, kPlaces> places;
  size_t next = 0;
};

Recent& State() {
  static auto* state = new Recent;
  return *state;
}

template <typename Match>
RecentNode* Find(Match&& match) {
  uint64_t epoch = SpanEpoch();
  if (epoch == 0) return nullptr;
  // Newest first: the calls about an item come right after it was read.
  Recent& r = State();
  for (size_t n = 1; n <= kPlaces; ++n) {
    Place& p = r.places[(r.next + kPlaces - n) % kPlaces];
    if (p.epoch == epoch && match(p.recent)) return &p.recent;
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

RecentNode* RecentSpec(SInt16 vRefNum, SInt32 parID, ConstStr255Param name) {
  if (!name || parID < static_cast<SInt32>(fsRtDirID)) return nullptr;
  Volume* volume = VolumeByRefNum(vRefNum);
  if (!volume) return nullptr;
  return RecentSpec(volume, static_cast<uint32_t>(parID), PascalView(name));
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
  uint64_t epoch = SpanEpoch();
  if (epoch == 0 || parentId == 0 || node.isRoot()) return;
  Recent& r = State();
  // The same item again takes its old place, so that one item never holds two.
  Place* place = nullptr;
  for (auto& p : r.places) {
    if (p.epoch == epoch && p.recent.node.id == node.id && p.recent.node.volume == node.volume) {
      place = &p;
      break;
    }
  }
  if (!place) {
    place = &r.places[r.next];
    r.next = (r.next + 1) % kPlaces;
  }
  bool sameItem = place->epoch == epoch && place->recent.node.path == node.path &&
                  place->recent.node.st.st_ino == node.st.st_ino;
  if (!sameItem) {
    place->recent.sidecar.reset();
    place->recent.specName.clear();
  }
  place->recent.node = node;
  place->recent.parentId = parentId;
  if (sidecar) place->recent.sidecar = *sidecar;
  if (!specName.empty()) place->recent.specName = std::move(specName);
  place->epoch = epoch;
}

}  // namespace tb::files
