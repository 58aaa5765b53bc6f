// The plug-in's code linked into a test reads its resources from the installed bundle, as the
// loaded plug-in reads them from its own: these set and clear the bundle it sees.
#pragma once

#include <filesystem>

#include <CFBundle.h>
#include <CFURL.h>
#include <HostStrings.h>
#include "plugin/entry/menu_cycle.h"

namespace tb::test {

inline void LoadPluginBundle(const std::filesystem::path& bundle) {
  CFURLRef url = tb::CFURLFromPath(bundle, true);
  gPluginBundle = CFBundleCreate(nullptr, url);
  CFRelease(url);
}

inline void ReleasePluginBundle() {
  if (gPluginBundle) CFRelease(gPluginBundle);
  gPluginBundle = nullptr;
}

}  // namespace tb::test
