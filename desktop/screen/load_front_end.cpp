/*
 * Finds the screen module from the running program's own path, loads it with dlopen, and returns
 * the table its exported entry function gives, or null.
 */
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>

#include "desktop/screen/front_end.h"

namespace desktop::screen {

const FrontEnd* LoadFrontEnd() {
  namespace fs = std::filesystem;
  std::error_code error;
  // /proc/self/exe gives the executable's path whatever the current directory.
  fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return nullptr;
  // Beside the program in the build, in its private library folder where it is installed.
  for (const fs::path& dir :
       {program.parent_path(), program.parent_path() / ".." / VANTOREL_PRIVATE_LIB_DIR}) {
    fs::path module = dir / "libvantorel-desktop-screen.so";
    if (!fs::exists(module, error)) continue;
    // Only the first folder holding the module is tried: a load failure is reported and ends the
    // search instead of going on to the next folder.
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      std::fprintf(stderr, "vantorel-desktop: %s\n", dlerror());
      return nullptr;
    }
    auto entry = reinterpret_cast<const FrontEnd* (*)()>(dlsym(handle, "VantorelDesktopFrontEnd"));
    return entry ? entry() : nullptr;
  }
  return nullptr;
}

}  // namespace desktop::screen
