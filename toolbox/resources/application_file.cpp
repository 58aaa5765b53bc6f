// The application's own resource file: for an application bundle (its executable in
// Contents/MacOS), the bundle's resource map is open from the first Resource Manager call on,
// at the bottom of the chain, as the application's resource fork was at launch.
#include <filesystem>

#include <CFBundle.h>
#include <CFBundleResources.h>
#include <Resources.h>
#include "toolbox/resources/open_files.h"

namespace tb::resources {

void OpenApplicationResourceFile() {
  std::error_code error;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return;
  std::filesystem::path folder = exe.parent_path();
  if (folder.filename() != "MacOS" || folder.parent_path().filename() != "Contents") return;
  OSErr before = ResError();
  CFBundleOpenBundleResourceMap(CFBundleGetMainBundle());  // stays open for the whole run
  SetResError(before);
}

}  // namespace tb::resources
