// The resource-map reader on arbitrary bytes: it must fail cleanly or give a model that
// writes and reads back the same; read in parts (the map alone, then each resource's data, as a
// read-only file is read), it must stay inside the bytes and agree with the whole reading.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <MacErrors.h>
#include "toolbox/resources/resource_map.h"

namespace {

using namespace tb::resources;

// Each unread resource's data, read through its length word; null when the parts do not read.
bool ReadInParts(std::span<const unsigned char> fork, ResourceMap* out) {
  ForkLayout layout;
  auto prefix = fork.first(std::min(fork.size(), kForkPrefix));
  if (ReadForkLayout(prefix, fork.size(), &layout) != noErr) return false;
  if (ParseResourceMap(prefix, layout, fork.subspan(layout.mapOffset, layout.mapLength), out) !=
      noErr) {
    return false;
  }
  for (auto& type : out->types) {
    for (auto& res : type.resources) {
      if (!res.unread) std::abort();
      const uint64_t at = uint64_t{layout.dataOffset} + *res.unread;
      if (at + 4 > fork.size()) std::abort();  // the place was checked to hold the length word
      uint64_t offset = 0;
      uint32_t length = 0;
      if (ResourceDataExtent(layout, *res.unread, fork.subspan(at).first<4>(), &offset, &length) !=
          noErr) {
        return false;
      }
      if (offset + length > fork.size()) std::abort();
      res.data.assign(fork.begin() + offset, fork.begin() + offset + length);
      res.unread.reset();
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ResourceMap map, parts;
  const bool whole = ParseResourceFork({data, size}, &map) == noErr;
  const bool inParts = ReadInParts({data, size}, &parts);
  if (!whole) return 0;
  // What reads whole reads in parts, to the same data.
  if (!inParts || parts.types.size() != map.types.size()) std::abort();
  for (size_t t = 0; t < map.types.size(); ++t) {
    const auto& a = map.types[t].resources;
    const auto& b = parts.types[t].resources;
    if (a.size() != b.size()) std::abort();
    for (size_t r = 0; r < a.size(); ++r) {
      if (a[r].id != b[r].id || a[r].data != b[r].data) std::abort();
    }
  }
  auto bytes = SerializeResourceFork(map);
  if (!bytes) return 0;
  ResourceMap again;
  if (ParseResourceFork(*bytes, &again) != noErr) std::abort();
  size_t before = 0, after = 0;
  for (auto& type : map.types) before += type.resources.size();
  for (auto& type : again.types) after += type.resources.size();
  if (before != after || again.attributes != map.attributes) std::abort();
  return 0;
}
