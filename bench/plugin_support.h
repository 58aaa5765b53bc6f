// What the benchmarks of the plug-in's own code share: the built plug-in bundle taken as the
// plug-in's own, and an item's FSSpec from its path.
#pragma once

#include <CFURL.h>
#include <Files.h>
#include <HostStrings.h>
#include "bench/bench_support.h"
#include "plugin/entry/menu_cycle.h"

namespace bench {

// The run's disk made, and the built bundle set as the plug-in's bundle (gPluginBundle).
inline void UsePluginBundle() {
  Disk();
  CFURLRef url = tb::CFURLFromPath(fs::path(VANTOREL_BINARY_DIR) / "Vantorel.plugin", true);
  gPluginBundle = CFBundleCreate(nullptr, url);
  CFRelease(url);
}

inline FSSpec SpecOf(const fs::path& path) {
  FSRef ref;
  FSSpec spec{};
  FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr);
  FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr);
  return spec;
}

}  // namespace bench
