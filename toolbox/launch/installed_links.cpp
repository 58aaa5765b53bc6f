// The system disk's "Applications" folder as the desktop's installed applications.
#include <unistd.h>

#include <filesystem>
#include <set>

#include <HostVolumes.h>
#include <MacErrors.h>
#include "toolbox/launch/desktop_entries.h"

namespace tb::launch {
namespace {

namespace fs = std::filesystem;

// A link this folder's keeping made: one to a launcher in an applications folder.
bool IsApplicationLink(const fs::path& target, const std::vector<std::string>& folders) {
  std::string path = target.string();
  if (!path.ends_with(".desktop")) return false;
  for (const auto& folder : folders)
    if (path.starts_with(folder)) return true;
  // One to a folder no longer among them (XDG_DATA_DIRS changed), whose launcher is gone.
  std::error_code error;
  return target.parent_path().filename() == "applications" && !fs::exists(target, error);
}

}  // namespace

OSErr LinkInstalledApplications() {
  fs::path folder = tb::files::SystemDiskPath() / "Applications";
  std::error_code error;
  if (!fs::is_directory(folder, error)) return dirNFErr;
  std::vector<std::string> folders = ApplicationFolders();
  std::vector<InstalledApplication> apps = InstalledApplications();
  std::set<std::string> shown;
  for (const auto& app : apps) shown.insert(app.id);

  for (fs::directory_iterator it(folder, error); !error && it != fs::directory_iterator();
       it.increment(error)) {
    std::error_code linkError;
    if (!it->is_symlink(linkError)) continue;
    fs::path target = fs::read_symlink(it->path(), linkError);
    if (linkError || !IsApplicationLink(target, folders)) continue;
    std::string name = it->path().filename().string();
    bool current = false;
    for (const auto& app : apps) current |= app.id == name && app.path == target.string();
    if (!current) fs::remove(it->path(), linkError);
  }
  OSErr result = noErr;
  for (const auto& app : apps) {
    fs::path link = folder / app.id;
    std::error_code linkError;
    if (fs::is_symlink(link, linkError)) continue;  // the current one, kept above
    if (fs::exists(link, linkError)) continue;      // the person's own item
    if (symlink(app.path.c_str(), link.c_str()) != 0) result = ioErr;
  }
  return result;
}

}  // namespace tb::launch
