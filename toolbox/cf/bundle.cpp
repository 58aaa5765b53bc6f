/*
 * Keeps one shared object per bundle directory in a process-wide registry and answers questions
 * about each bundle from its Contents/Info.plist. CFBundleCreate canonicalizes the path and
 * returns the registered object for that directory if there is one. Otherwise it reads Info.plist
 * once, caches the identifier and registers the new bundle. The registry holds one reference to
 * each bundle for the process's life, so unretained lookups such as
 * CFBundleGetBundleWithIdentifier stay valid. The tb helpers read the stored directory and
 * dictionary, and they are what the executable, localization and plug-in code build on.
 */
#include <CFBundle.h>

#include <dlfcn.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include "toolbox/cf/bundle_info.h"
#include "toolbox/cf/bundle_object.h"
#include "toolbox/cf/string.h"
#include "toolbox/cf/url.h"
#include "toolbox/core/guard.h"

namespace {

// 8 << 20 is 8,388,608 bytes (8 MiB), so larger Info.plist files are refused before any read.
constexpr std::uintmax_t kMaxInfoPlistSize = 8 << 20;

struct Registry {
  std::mutex lock;
  std::vector<__CFBundle*> bundles;  // each holds one reference kept for the process's life
};

// Allocated on first use and never deleted, so the registry is still usable while static objects
// are being destroyed at exit.
Registry& TheRegistry() {
  static auto* registry = new Registry();
  return *registry;
}

// Info.plist's top-level dictionary, or null when the file is missing, too large or damaged.
PlistOwner ReadInfo(const std::filesystem::path& directory) {
  std::filesystem::path file = directory / "Contents" / "Info.plist";
  std::error_code ec;
  std::uintmax_t size = std::filesystem::file_size(file, ec);
  // An empty file is rejected along with stat errors and oversized files, since no dictionary
  // could come from it.
  if (ec || size == 0 || size > kMaxInfoPlistSize) return nullptr;
  std::ifstream in(file, std::ios::binary);
  std::string bytes(size, '\0');
  // A short read, as when the file shrank after file_size, makes read fail and yields null.
  if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) return nullptr;
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
  // The owner takes root before the type check, so a root that is not a dictionary still goes to
  // PlistOwner's destructor when null is returned.
  PlistOwner owner(root);
  if (!root || plist_get_node_type(root) != PLIST_DICT) return nullptr;
  return owner;
}

}  // namespace

__CFBundle::__CFBundle(std::filesystem::path dir, PlistOwner infoDict)
    : Object(tb::cf::kBundleTypeID), directory(std::move(dir)), info(std::move(infoDict)) {
  // Member initializers have run by now, so info is set and BundleInfoString can read it; a
  // missing or non-string identifier leaves identifier at its default.
  if (auto id = tb::BundleInfoString(this, "CFBundleIdentifier")) {
    identifier = tb::CFStringFromUtf8(*id);
  }
}

__CFBundle::~__CFBundle() {
  CFRelease(identifier);
  // Closes the code opened by CFBundleLoadExecutable, if any.
  if (handle) dlclose(handle);
}

namespace tb {

std::filesystem::path BundleDirectory(CFBundleRef bundle) {
  const __CFBundle* b = cf::AsBundle(bundle);
  // When AsBundle gives null, an empty path is returned rather than failing.
  return b ? b->directory : std::filesystem::path();
}

std::filesystem::path BundleResourcesDirectory(CFBundleRef bundle) {
  const __CFBundle* b = cf::AsBundle(bundle);
  return b ? b->directory / "Contents" / "Resources" : std::filesystem::path();
}

plist_t BundleInfoValue(CFBundleRef bundle, std::string_view key) {
  const __CFBundle* b = cf::AsBundle(bundle);
  if (!b || !b->info) return nullptr;
  // The key is copied to get a null-terminated string, and the returned node still belongs to the
  // bundle's dictionary, so callers must not free it.
  return plist_dict_get_item(b->info.get(), std::string(key).c_str());
}

std::optional<std::string> BundleInfoString(CFBundleRef bundle, std::string_view key) {
  plist_t value = BundleInfoValue(bundle, key);
  // Only string values count; a number or dictionary stored under the key gives nullopt.
  if (!value || plist_get_node_type(value) != PLIST_STRING) return std::nullopt;
  uint64_t length = 0;
  const char* text = plist_get_string_ptr(value, &length);
  if (!text) return std::nullopt;
  return std::string(text, length);
}

std::vector<CFBundleRef> AllBundles() {
  Registry& registry = TheRegistry();
  std::lock_guard guard(registry.lock);
  // Returns a copy taken under the lock, so callers can iterate without holding it while other
  // threads register bundles; the refs stay valid because the registry never drops its references.
  return {registry.bundles.begin(), registry.bundles.end()};
}

}  // namespace tb

CFTypeID CFBundleGetTypeID(void) {
  return tb::cf::kBundleTypeID;
}

CFBundleRef CFBundleCreate(CFAllocatorRef, CFURLRef bundleURL) {
  return tb::GuardedOr<CFBundleRef>(nullptr, [&]() -> CFBundleRef {
    std::filesystem::path path = tb::URLPath(bundleURL);
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_directory(path, ec)) return nullptr;
    // Canonicalizing makes different spellings of one directory, such as /Apps/./X.app and
    // /Apps/X.app, find the same registered bundle.
    path = std::filesystem::weakly_canonical(path, ec);
    if (ec) return nullptr;

    Registry& registry = TheRegistry();
    // One lock covers both the search and the insert, so two threads creating the same directory
    // end up sharing one object.
    std::lock_guard guard(registry.lock);
    for (__CFBundle* b : registry.bundles) {
      if (b->directory == path) {
        b->retain();
        return b;
      }
    }
    // unique_ptr frees the new bundle if push_back throws; the bundle starts with one reference,
    // and the registry keeps that one.
    auto bundle = std::make_unique<__CFBundle>(path, ReadInfo(path));
    registry.bundles.push_back(bundle.get());
    bundle->retain();  // the caller's reference; the registry keeps the first
    return bundle.release();
  });
}

CFBundleRef CFBundleGetMainBundle(void) {
  // Computed once, on the first call; a null result is kept and is not retried.
  static CFBundleRef main = [] {
    return tb::GuardedOr<CFBundleRef>(nullptr, []() -> CFBundleRef {
      std::error_code ec;
      std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
      if (ec) return nullptr;
      std::filesystem::path folder = exe.parent_path();
      std::filesystem::path bundle = folder;
      // For /opt/App.app/Contents/MacOS/App the bundle is /opt/App.app; an executable anywhere
      // else uses its own folder as the bundle directory.
      if (folder.filename() == "MacOS" && folder.parent_path().filename() == "Contents") {
        bundle = folder.parent_path().parent_path();
      }
      CFURLRef url = tb::CFURLFromPath(bundle, true);
      // The reference CFBundleCreate returns is never released, and the registry holds another.
      CFBundleRef made = CFBundleCreate(nullptr, url);
      if (url) CFRelease(url);
      return made;  // kept for the life of the process
    });
  }();
  return main;
}

CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID) {
  if (!bundleID) return nullptr;
  return tb::GuardedOr<CFBundleRef>(nullptr, [&]() -> CFBundleRef {
    // Scans a snapshot in registration order and returns the first match without retaining it; the
    // registry's reference keeps that bundle alive.
    for (CFBundleRef b : tb::AllBundles()) {
      if (CFStringRef id = tb::cf::AsBundle(b)->identifier; id && CFEqual(id, bundleID)) return b;
    }
    return nullptr;
  });
}

CFStringRef CFBundleGetIdentifier(CFBundleRef bundle) {
  const __CFBundle* b = tb::cf::AsBundle(bundle);
  return b ? b->identifier : nullptr;
}

CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle) {
  const __CFBundle* b = tb::cf::AsBundle(bundle);
  if (!b) return nullptr;
  return tb::GuardedOr<CFURLRef>(nullptr, [&] { return tb::CFURLFromPath(b->directory, true); });
}

CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle) {
  const __CFBundle* b = tb::cf::AsBundle(bundle);
  if (!b) return nullptr;
  // Builds the Contents/Resources path under the bundle directory without checking that the folder
  // exists.
  return tb::GuardedOr<CFURLRef>(
      nullptr, [&] { return tb::CFURLFromPath(tb::BundleResourcesDirectory(bundle), true); });
}
