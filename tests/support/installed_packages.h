// Whether the screen tests of the extensions run against the installed packages rather than
// the build: scripts/package_test.sh sets VANTOREL_TEST_INSTALLED=1 in its throwaway root after
// installing them. Then the session bus starts the installed menu service from the system's
// service folder, the plug-in comes from the system-wide plug-in folder, and each file manager
// loads the extension from its own folder, where the package put it.
#pragma once

#include <stdlib.h>

#include <string_view>

namespace tb::test {

inline bool TestingInstalledPackages() {
  const char* chosen = getenv("VANTOREL_TEST_INSTALLED");
  return chosen && std::string_view(chosen) == "1";
}

}  // namespace tb::test
