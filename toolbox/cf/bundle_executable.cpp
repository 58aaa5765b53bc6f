/*
 * Finds, loads and unloads a bundle's code. The executable's path comes from CFBundleExecutable
 * under Contents/MacOS. CFBundleLoadExecutable opens it with dlopen once and keeps the handle on
 * the bundle, and CFBundleGetFunctionPointerForName loads on demand before it looks up a symbol.
 * CFBundleUnloadExecutable closes the handle only while no plug-in instances made from the
 * bundle's factories are counted as live.
 */
#include <dlfcn.h>

#include <CFBundle.h>
#include "toolbox/cf/bundle_info.h"
#include "toolbox/cf/bundle_object.h"
#include "toolbox/cf/plugin_instances.h"
#include "toolbox/cf/string.h"
#include "toolbox/cf/url.h"
#include "toolbox/core/guard.h"

namespace {

// Contents/MacOS/<CFBundleExecutable>, or nothing when the name is missing or not a plain name.
std::optional<std::filesystem::path> ExecutablePath(CFBundleRef bundle) {
  std::optional<std::string> name = tb::BundleInfoString(bundle, "CFBundleExecutable");
  // Rejecting '/', NUL, '.' and '..' keeps the result a single file inside Contents/MacOS; for
  // example, "../X" and "a/b" both give nothing.
  if (!name || name->empty() || *name == "." || *name == ".." ||
      name->find_first_of(std::string_view("/\0", 2)) != std::string::npos) {
    return std::nullopt;
  }
  return tb::BundleDirectory(bundle) / "Contents" / "MacOS" / *name;
}

}  // namespace

CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle) {
  return tb::GuardedOr<CFURLRef>(nullptr, [&]() -> CFURLRef {
    std::optional<std::filesystem::path> path = ExecutablePath(bundle);
    return path ? tb::CFURLFromPath(*path, false) : nullptr;
  });
}

Boolean CFBundleLoadExecutable(CFBundleRef bundle) {
  __CFBundle* b = tb::cf::AsBundle(bundle);
  if (!b) return false;
  // If the code is already loaded, this returns true without opening it again, so repeated calls
  // share one handle.
  if (b->handle) return true;
  return tb::GuardedOr<Boolean>(false, [&]() -> Boolean {
    std::optional<std::filesystem::path> path = ExecutablePath(bundle);
    if (!path) return false;
    // RTLD_NOW resolves every symbol at load time, so missing dependencies fail here; RTLD_LOCAL
    // keeps the bundle's symbols out of the global namespace that later loads search.
    b->handle = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
    return b->handle != nullptr;
  });
}

Boolean CFBundleIsExecutableLoaded(CFBundleRef bundle) {
  const __CFBundle* b = tb::cf::AsBundle(bundle);
  return b && b->handle;
}

void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef functionName) {
  // Loads the executable first if needed, and a failed load gives null.
  if (!functionName || !CFBundleLoadExecutable(bundle)) return nullptr;
  return tb::GuardedOr<void*>(nullptr, [&]() -> void* {
    std::string name = tb::Utf8FromCFString(functionName);
    if (name.empty()) return nullptr;
    return dlsym(tb::cf::AsBundle(bundle)->handle, name.c_str());
  });
}

void CFBundleUnloadExecutable(CFBundleRef bundle) {
  __CFBundle* b = tb::cf::AsBundle(bundle);
  if (!b || !b->handle) return;
  // Kept loaded when the instances cannot be counted.
  if (tb::GuardedOr(true, [&] { return tb::BundleHasLiveInstances(bundle); })) return;
  // Clearing the handle lets a later load open the file again.
  dlclose(b->handle);
  b->handle = nullptr;
}
