// The default directory: the folder that holds the running executable, as an application's
// own folder was its default directory at launch.
#include <filesystem>

#include "toolbox/files/catalog.h"

namespace tb::files {

Result<Node> DefaultDirectory() {
  std::error_code error;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return OSErr{dirNFErr};
  return NodeAtPath(exe.parent_path().string());
}

}  // namespace tb::files
