/*
 * Implements plug-ins on top of bundles, with their factories and types read from Info.plist.
 * Factories maps each factory UUID in CFPlugInFactories to a function name. FactoriesForType keeps
 * the factories that CFPlugInTypes lists for a type and that Factories also declares, comparing
 * UUIDs as 16 raw bytes. CFPlugInInstanceCreate uses both to pick a bundle, resolves the function
 * through the bundle's loader and calls it. A process-wide count per factory, raised and lowered
 * by callers, lets CFBundleUnloadExecutable keep code loaded while instances may still use it.
 */
#include <CFPlugIn.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include <CFBundle.h>
#include "toolbox/cf/bundle_info.h"
#include "toolbox/cf/plugin_instances.h"
#include "toolbox/cf/string.h"
#include "toolbox/core/guard.h"

namespace {

using Key = std::array<UInt8, 16>;

// An array released unless handed to the caller.
struct CFReleaser {
  void operator()(CFTypeRef cf) const { CFRelease(cf); }
};
using ScopedArray = std::unique_ptr<std::remove_pointer_t<CFMutableArrayRef>, CFReleaser>;

// Copies the 16 UUID bytes; std::array's comparison then orders keys for std::map and tests
// equality byte by byte.
Key KeyOf(const CFUUIDBytes& bytes) {
  Key key;
  std::memcpy(key.data(), &bytes, 16);
  return key;
}

Key KeyOf(CFUUIDRef uuid) {
  return KeyOf(CFUUIDGetUUIDBytes(uuid));
}

// Text that ParseUUID rejects gives nullopt, and callers skip such entries.
std::optional<Key> ParseKey(std::string_view text) {
  CFUUIDBytes bytes;
  if (!tb::ParseUUID(text, &bytes)) return std::nullopt;
  return KeyOf(bytes);
}

std::optional<std::string> StringOf(plist_t node) {
  if (!node || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
  uint64_t length = 0;
  const char* text = plist_get_string_ptr(node, &length);
  if (!text) return std::nullopt;
  return std::string(text, length);
}

// CFPlugInFactories: factory UUID -> the name of its function; malformed entries are skipped.
std::map<Key, std::string> Factories(CFBundleRef bundle) {
  std::map<Key, std::string> factories;
  plist_t dict = tb::BundleInfoValue(bundle, "CFPlugInFactories");
  if (!dict || plist_get_node_type(dict) != PLIST_DICT) return factories;
  plist_dict_iter iter = nullptr;
  // libplist allocates the iterator and each key string, and both are released with free below.
  plist_dict_new_iter(dict, &iter);
  if (!iter) return factories;
  while (true) {
    char* key = nullptr;
    plist_t value = nullptr;
    plist_dict_next_item(dict, iter, &key, &value);
    // A null key marks the end of the dictionary.
    if (!key) break;
    std::optional<Key> factory = ParseKey(key);
    std::optional<std::string> function = StringOf(value);
    // emplace keeps the first entry when two keys parse to the same UUID.
    if (factory && function && !function->empty()) factories.emplace(*factory, *function);
    free(key);
  }
  free(iter);
  return factories;
}

// The factories CFPlugInTypes lists for a type, in order, that CFPlugInFactories also declares.
std::vector<Key> FactoriesForType(CFBundleRef bundle, const Key& type) {
  std::vector<Key> found;
  plist_t types = tb::BundleInfoValue(bundle, "CFPlugInTypes");
  if (!types || plist_get_node_type(types) != PLIST_DICT) return found;
  std::map<Key, std::string> factories = Factories(bundle);
  plist_dict_iter iter = nullptr;
  plist_dict_new_iter(types, &iter);
  if (!iter) return found;
  while (true) {
    char* key = nullptr;
    plist_t list = nullptr;
    plist_dict_next_item(types, iter, &key, &list);
    if (!key) break;
    std::optional<Key> listed = ParseKey(key);
    // The key is freed right after parsing, before the continue that skips other types, so no path
    // leaks it.
    free(key);
    // Every CFPlugInTypes key that parses to the requested type is scanned, not only the first
    // one.
    if (!listed || *listed != type || !list || plist_get_node_type(list) != PLIST_ARRAY) continue;
    uint32_t n = plist_array_get_size(list);
    for (uint32_t i = 0; i < n; ++i) {
      std::optional<std::string> text = StringOf(plist_array_get_item(list, i));
      std::optional<Key> factory = text ? ParseKey(*text) : std::nullopt;
      // A factory counts only if CFPlugInFactories names a function for it, and each factory is
      // added once, in the array's order.
      if (factory && factories.count(*factory) &&
          std::find(found.begin(), found.end(), *factory) == found.end()) {
        found.push_back(*factory);
      }
    }
  }
  free(iter);
  return found;
}

void AppendUUIDs(CFMutableArrayRef array, const std::vector<Key>& keys) {
  for (const Key& k : keys) {
    CFUUIDRef uuid =
        CFUUIDGetConstantUUIDWithBytes(nullptr, k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7],
                                       k[8], k[9], k[10], k[11], k[12], k[13], k[14], k[15]);
    // The array retains the UUID through kCFTypeArrayCallBacks, and the Get call hands over no
    // reference that would need releasing.
    CFArrayAppendValue(array, uuid);
  }
}

struct Instances {
  std::mutex lock;
  // Counts are never erased; they are only lowered, down to zero at most.
  std::map<Key, CFIndex> counts;
};

Instances& TheInstances() {
  static auto* instances = new Instances();
  return *instances;
}

}  // namespace

namespace tb {

CFIndex PlugInInstanceCount(CFUUIDRef factoryID) {
  if (!factoryID) return 0;
  Instances& all = TheInstances();
  std::lock_guard guard(all.lock);
  auto found = all.counts.find(KeyOf(factoryID));
  return found == all.counts.end() ? 0 : found->second;
}

bool BundleHasLiveInstances(CFBundleRef bundle) {
  // The plist is read before the lock is taken, so the lock does not cover that work.
  std::map<Key, std::string> factories = Factories(bundle);
  Instances& all = TheInstances();
  std::lock_guard guard(all.lock);
  for (const auto& [factory, function] : factories) {
    if (auto found = all.counts.find(factory); found != all.counts.end() && found->second > 0) {
      return true;
    }
  }
  return false;
}

}  // namespace tb

// A plug-in is simply its bundle: the same object, the same registry and the same references.
CFPlugInRef CFPlugInCreate(CFAllocatorRef allocator, CFURLRef plugInURL) {
  return CFBundleCreate(allocator, plugInURL);
}

CFBundleRef CFPlugInGetBundle(CFPlugInRef plugIn) {
  return plugIn;
}

CFArrayRef CFPlugInFindFactoriesForPlugInTypeInPlugIn(CFUUIDRef typeUUID, CFPlugInRef plugIn) {
  CFMutableArrayRef result = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  // Missing arguments give an empty array that the caller owns, not null.
  if (!result || !typeUUID || !plugIn) return result;
  return tb::GuardedOr<CFArrayRef>(nullptr, [&] {
    // If the lambda exits by an exception, the array is released; on success, ownership passes to
    // the caller.
    ScopedArray owner(result);
    AppendUUIDs(result, FactoriesForType(plugIn, KeyOf(typeUUID)));
    return owner.release();
  });
}

CFArrayRef CFPlugInFindFactoriesForPlugInType(CFUUIDRef typeUUID) {
  CFMutableArrayRef result = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  if (!result || !typeUUID) return result;
  return tb::GuardedOr<CFArrayRef>(nullptr, [&] {
    ScopedArray owner(result);
    // Each registered bundle is scanned, so a factory declared by two bundles appears once per
    // bundle.
    for (CFBundleRef bundle : tb::AllBundles()) {
      AppendUUIDs(result, FactoriesForType(bundle, KeyOf(typeUUID)));
    }
    return owner.release();
  });
}

void* CFPlugInInstanceCreate(CFAllocatorRef allocator, CFUUIDRef factoryUUID, CFUUIDRef typeUUID) {
  if (!factoryUUID || !typeUUID) return nullptr;
  Key factory = KeyOf(factoryUUID);
  void* symbol = tb::GuardedOr<void*>(nullptr, [&]() -> void* {
    for (CFBundleRef bundle : tb::AllBundles()) {
      std::vector<Key> forType = FactoriesForType(bundle, KeyOf(typeUUID));
      // A bundle qualifies only when it lists this factory for the requested type.
      if (std::find(forType.begin(), forType.end(), factory) == forType.end()) continue;
      // The entry exists because FactoriesForType returns only factories that Factories declares.
      std::string function = Factories(bundle)[factory];
      CFStringRef name = tb::CFStringFromUtf8(function);
      void* found = CFBundleGetFunctionPointerForName(bundle, name);
      CFRelease(name);
      // Another plug-in may declare the same factory with code that loads.
      if (found) return found;
    }
    return nullptr;
  });
  if (!symbol) return nullptr;
  // The factory function runs outside the guarded lambda with the caller's allocator and type, and
  // its result is returned unchanged.
  return reinterpret_cast<CFPlugInFactoryFunction>(symbol)(allocator, typeUUID);
}

void CFPlugInAddInstanceForFactory(CFUUIDRef factoryID) {
  if (!factoryID) return;
  Instances& all = TheInstances();
  tb::GuardedVoid([&] {
    std::lock_guard guard(all.lock);
    // operator[] creates a zero count for a new factory before the increment.
    ++all.counts[KeyOf(factoryID)];
  });
}

void CFPlugInRemoveInstanceForFactory(CFUUIDRef factoryID) {
  if (!factoryID) return;
  Instances& all = TheInstances();
  std::lock_guard guard(all.lock);
  // Unknown factories and counts already at zero are left alone, so a count never goes negative.
  if (auto found = all.counts.find(KeyOf(factoryID));
      found != all.counts.end() && found->second > 0) {
    --found->second;
  }
}
