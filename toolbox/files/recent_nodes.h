// Items as recently read: the calls a listing makes about one item (read it by index, make
// its FSSpec and FSRef, resolve it as an alias, ask its name, icon and information) find it on
// the disk once instead of once per call.
//
// An item read is taken as it was for the rest of the read span it was read in (read_span.h):
// every change the toolbox makes, every call that may make one and every wait on another
// process breaks the span, and outside any span nothing is kept beyond the call that read it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "toolbox/files/catalog.h"
#include "toolbox/files/sidecar.h"

namespace tb::files {

struct RecentNode {
  Node node;
  uint32_t parentId = 0;  // 0: not known
  std::optional<SidecarSummary> sidecar;
  std::string specName;  // the toolbox name (Mac Roman), empty when not yet made
};

// The item of an ID, or of a leaf in a folder, when read recently; null otherwise.
RecentNode* RecentById(Volume* volume, uint32_t id);
RecentNode* RecentChild(Volume* volume, uint32_t parentId, std::string_view leaf);
// By toolbox name in a folder, as an FSSpec gives it.
RecentNode* RecentSpec(Volume* volume, uint32_t parentId, std::string_view macRoman);
// The same for an FSSpec's parts (a folder ID, a plain name): a name with a path in it, a folder
// ID below the root's or a volume not known finds nothing.
RecentNode* RecentSpec(SInt16 vRefNum, SInt32 parID, ConstStr255Param name);
// Where an item recently read was, however long ago and whatever happened since: a place to
// look first (and verify) before walking the volume for its ID. Empty when none is known.
std::string RecentPathHint(Volume* volume, uint32_t id);
// Keeps an item just read in the folder `parentId` (not kept when 0), with what is known of its
// sidecar and toolbox name.
void RememberNode(const Node& node, uint32_t parentId, const SidecarSummary* sidecar = nullptr,
                  std::string specName = {});

}  // namespace tb::files
