/*
 * Finds and reads freedesktop application launchers through GIO. ApplicationFolders turns the XDG
 * variables into absolute "applications/" folders, the person's first; InstalledApplications walks
 * each with Collect, sharing one set of IDs so the first folder holding an ID decides it.
 * DataFolders derives the icon folders from that same list, and MayBeLauncher screens every file
 * before GIO opens it.
 */
#include "toolbox/launch/desktop_entries.h"

#include <gio/gdesktopappinfo.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

namespace tb::launch {
namespace {

// A launcher is a few lines: a larger file, or one that is no plain file (a pipe would never
// end), is not read as one, so no item in a listed folder can hold the reading up.
bool MayBeLauncher(const std::string& path) {
  // stat follows symbolic links, so a link to a small regular file passes; a dangling link fails.
  constexpr off_t kLargestLauncher = 256 * 1024;
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kLargestLauncher;
}

// Entries in subfolders have IDs with '-' for each '/' ("kde/app.desktop" is "kde-app.desktop").
void Collect(const std::filesystem::path& folder, const std::filesystem::path& under,
             std::set<std::string>* seen, std::vector<InstalledApplication>* out, int depth) {
  constexpr int kMaxDepth = 8;
  std::error_code error;
  // An error opening the folder or stepping on ends this folder's listing; entries already
  // collected stay.
  std::filesystem::directory_iterator it(under, error);
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const auto& entry = *it;
    std::error_code statError;
    // A link to a folder is descended too; the depth limit of 8 bounds the recursion.
    if (entry.is_directory(statError)) {
      if (depth < kMaxDepth) Collect(folder, entry.path(), seen, out, depth + 1);
      continue;
    }
    std::string relative = entry.path().lexically_relative(folder).string();
    if (!relative.ends_with(".desktop")) continue;
    for (char& c : relative)
      if (c == '/') c = '-';
    // The ID is claimed before the size and visibility checks, so a skipped entry still hides
    // later folders' entries of that ID.
    if (!seen->insert(relative).second) continue;  // an earlier folder's entry of that ID wins
    if (!MayBeLauncher(entry.path())) continue;
    GDesktopAppInfo* app = g_desktop_app_info_new_from_filename(entry.path().c_str());
    if (!app) continue;
    if (g_app_info_should_show(G_APP_INFO(app))) out->push_back({relative, entry.path().string()});
    g_object_unref(app);
  }
}

// The folders of icon themes and pixmaps, from XDG_DATA_HOME and XDG_DATA_DIRS: those of the
// launchers' folders, one level up.
std::vector<std::filesystem::path> DataFolders() {
  std::vector<std::filesystem::path> folders;
  for (const auto& applications : ApplicationFolders())
    folders.push_back(std::filesystem::path(applications).parent_path().parent_path());
  return folders;
}

bool IsPngFile(const std::filesystem::path& path) {
  std::error_code error;
  return path.extension() == ".png" && std::filesystem::is_regular_file(path, error);
}

std::optional<std::string> ThemeIconFile(const std::string& name) {
  // An icon name is one name, never a way into other folders.
  if (name.empty() || name.find('/') != std::string::npos || name.starts_with('.'))
    return std::nullopt;
  // Each size is looked for in every folder before the next size, so a 32x32 picture anywhere
  // beats a 48x48 one in the person's own folder.
  static const char* const kSizes[] = {"32x32",   "48x48", "64x64", "24x24",  "128x128",
                                       "256x256", "22x22", "16x16", "512x512"};
  const std::vector<std::filesystem::path> folders = DataFolders();
  for (const char* size : kSizes) {
    for (const auto& data : folders) {
      auto file = data / "icons/hicolor" / size / "apps" / (name + ".png");
      if (IsPngFile(file)) return file.string();
    }
  }
  // pixmaps is tried only after every hicolor size has failed.
  for (const auto& data : folders) {
    auto file = data / "pixmaps" / (name + ".png");
    if (IsPngFile(file)) return file.string();
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> DesktopApplicationIconFile(const std::string& path) {
  if (!MayBeLauncher(path)) return std::nullopt;
  GDesktopAppInfo* app = g_desktop_app_info_new_from_filename(path.c_str());
  if (!app) return std::nullopt;
  std::optional<std::string> file;
  GIcon* icon = g_app_info_get_icon(G_APP_INFO(app));
  // A file icon counts only when its local path is a regular .png file.
  if (icon && G_IS_FILE_ICON(icon)) {
    if (gchar* local = g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon)))) {
      if (IsPngFile(local)) file = local;
      g_free(local);
    }
  } else if (icon && G_IS_THEMED_ICON(icon)) {
    const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
    // Names are tried in order; the loop stops at the first that resolves.
    for (; names && *names && !file; ++names) file = ThemeIconFile(*names);
  }
  g_object_unref(app);
  return file;
}

std::optional<std::string> DesktopApplicationName(const std::string& path) {
  if (!MayBeLauncher(path)) return std::nullopt;
  GDesktopAppInfo* app = g_desktop_app_info_new_from_filename(path.c_str());
  if (!app) return std::nullopt;
  const char* name = g_app_info_get_name(G_APP_INFO(app));
  std::optional<std::string> result;
  if (name && *name) result = name;
  g_object_unref(app);
  return result;
}

std::vector<std::string> ApplicationFolders() {
  std::vector<std::string> folders;
  const char* home = getenv("HOME");
  const char* dataHome = getenv("XDG_DATA_HOME");
  // XDG_DATA_HOME is used only when absolute, else HOME's .local/share.
  if (dataHome && *dataHome == '/') {
    folders.push_back(std::string(dataHome) + "/applications/");
  } else if (home && *home == '/') {
    folders.push_back(std::string(home) + "/.local/share/applications/");
  }
  const char* dataDirs = getenv("XDG_DATA_DIRS");
  std::string dirs = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
  // find gives npos past the last entry, clamped to the size. "/opt/share::/usr/share/" gives
  // "/opt/share/applications/" and "/usr/share/applications/"; the empty piece is skipped, and
  // start = size + 1 ends the loop.
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = std::min(dirs.find(':', start), dirs.size());
    std::string dir = dirs.substr(start, end - start);
    if (!dir.empty() && dir.front() == '/') {  // relative entries are not to be trusted
      if (dir.back() != '/') dir += '/';
      folders.push_back(dir + "applications/");
    }
    start = end + 1;
  }
  return folders;
}

std::vector<InstalledApplication> InstalledApplications() {
  std::vector<InstalledApplication> apps;
  std::set<std::string> seen;
  for (const auto& folder : ApplicationFolders()) Collect(folder, folder, &seen, &apps, 0);
  return apps;
}

}  // namespace tb::launch
