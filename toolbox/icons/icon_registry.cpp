// Icon objects and the registry.
#include "toolbox/icons/icon_registry.h"

#include <algorithm>
#include <map>
#include <new>
#include <unordered_set>
#include <utility>
#include <vector>

struct OpaqueIconRef {
  // Starts at 1, the reference of whoever called NewIcon.
  uint32_t references = 1;
  std::vector<uint8_t> family;
};

namespace tb::icons {

namespace {

struct State {
  // IsLive looks pointers up here without dereferencing them, so a deleted icon reads as not live.
  std::unordered_set<IconRef> live;
  // Holds one reference to each icon it maps to.
  std::map<std::pair<OSType, OSType>, IconRef> registered;
};

// Never destroyed: icons may still be released by other objects' destructors at exit.
State& Shared() {
  static State* state = new State;
  return *state;
}

}  // namespace

IconRef NewIcon(std::span<const uint8_t> family) {
  auto* icon = new (std::nothrow) OpaqueIconRef;
  if (!icon) return nullptr;
  try {
    icon->family.assign(family.begin(), family.end());
    // If the copy or the insert throws, the icon is deleted and nullptr comes back.
    Shared().live.insert(icon);
  } catch (const std::bad_alloc&) {
    delete icon;
    return nullptr;
  }
  return icon;
}

bool IsLive(IconRef icon) {
  return icon && Shared().live.count(icon) != 0;
}

void Retain(IconRef icon) {
  ++icon->references;
}

void Release(IconRef icon) {
  // At zero the icon leaves the live set before it is deleted.
  if (--icon->references > 0) return;
  Shared().live.erase(icon);
  delete icon;
}

uint32_t Owners(IconRef icon) {
  return icon->references;
}

void Register(OSType creator, OSType type, IconRef icon) {
  IconRef& slot = Shared().registered[{creator, type}];  // may throw: nothing retained yet
  // Retaining before releasing keeps a re-registration of the same icon alive: held only by the
  // slot at count 1, Retain makes 2, releasing old (the same icon) gives 1.
  Retain(icon);
  IconRef old = std::exchange(slot, icon);
  if (old) Release(old);
}

IconRef Registered(OSType creator, OSType type) {
  auto& registered = Shared().registered;
  auto found = registered.find({creator, type});
  return found == registered.end() ? nullptr : found->second;
}

bool Unregister(OSType creator, OSType type) {
  auto& registered = Shared().registered;
  auto found = registered.find({creator, type});
  if (found == registered.end()) return false;
  IconRef icon = found->second;
  registered.erase(found);
  Release(icon);
  return true;
}

std::span<const uint8_t> FamilyData(IconRef icon) {
  if (!IsLive(icon)) return {};
  // The span points into the icon's own vector and is valid only while the icon lives.
  return icon->family;
}

}  // namespace tb::icons
