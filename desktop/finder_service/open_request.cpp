// 'aevt' 'odoc': folders open in the browser, applications start, documents open with the
// application asked for or their default one, internet-location files open their URL.
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <HostApplications.h>
#include <HostProcesses.h>
#include <LaunchServices.h>
#include <Processes.h>
#include "desktop/finder_service/service.h"

namespace desktop::finder {
namespace {

constexpr size_t kMaxInfoPlistBytes = 1 << 20;

bool IsRunnableFile(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(path.c_str(), X_OK) != 0) {
    return false;
  }
  // Execute bits alone say little (whole volumes carry them): a program starts with either.
  char head[4] = {};
  std::ifstream in(path, std::ios::binary);
  in.read(head, sizeof head);
  return (in.gcount() == 4 && std::string_view(head, 4) ==
                                  "\x7F"
                                  "ELF") ||
         (in.gcount() >= 2 && head[0] == '#' && head[1] == '!');
}

std::optional<std::string> BundleExecutableName(const std::string& bundle) {
  std::ifstream in(bundle + "/Contents/Info.plist", std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(kMaxInfoPlistBytes + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  if (bytes.size() > kMaxInfoPlistBytes) return std::nullopt;
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
  if (!root) return std::nullopt;
  std::optional<std::string> name;
  plist_t node = plist_get_node_type(root) == PLIST_DICT
                     ? plist_dict_get_item(root, "CFBundleExecutable")
                     : nullptr;
  if (node && plist_get_node_type(node) == PLIST_STRING) {
    // Not plist_get_string_val: libplist aborts on a string holding a NUL character.
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    if (text && std::string_view(text, length).find('\0') == std::string_view::npos) {
      name = std::string(text, length);
    }
  }
  plist_free(root);
  if (!name || name->empty() || name->find('/') != std::string::npos || *name == "." ||
      *name == "..") {
    return std::nullopt;
  }
  return name;
}

bool IsApplicationPackage(const Item& item) {
  FSRef ref;
  LSItemInfoRecord info;
  if (FSpMakeFSRef(&item.spec, &ref) != noErr ||
      LSCopyItemInfoForRef(&ref, kLSRequestAllFlags, &info) != noErr) {
    return false;
  }
  return (info.flags & kLSItemInfoIsApplication) && (info.flags & kLSItemInfoIsContainer);
}

bool IsDesktopEntry(const Item& item) {
  struct stat st;
  return item.path.ends_with(".desktop") && stat(item.path.c_str(), &st) == 0 &&
         S_ISREG(st.st_mode);
}

// A launcher runs only where a file manager's double-click would run it: installed (in an
// applications folder, by its real path) or marked executable by its owner. Anything else
// may have come from anywhere, and its command line is whatever its author wrote.
bool DesktopEntryMayRun(const Item& entry) {
  if (access(entry.path.c_str(), X_OK) == 0) return true;
  char* real = realpath(entry.path.c_str(), nullptr);
  if (!real) return false;
  std::string path = real;
  free(real);
  for (const auto& folder : tb::launch::ApplicationFolders()) {
    char* realFolder = realpath(folder.c_str(), nullptr);
    if (!realFolder) continue;
    std::string inside = std::string(realFolder) + "/";
    free(realFolder);
    if (path.starts_with(inside)) return true;
  }
  return false;
}

constexpr char kUntrusted[] =
    "it is an application launcher not marked as trusted; allow it to run (make it executable) "
    "in the file manager first";

// How an application item starts: a bundle's executable, or a desktop-entry launcher. Nothing
// else is started, however executable: a script or a program opens as a document, so that
// choosing an item never runs what the user did not install as an application.
std::optional<LaunchRequest> LaunchOf(const Item& app, std::vector<std::string> documents) {
  if (IsApplicationPackage(app)) {
    auto name = BundleExecutableName(app.path);
    if (!name) return std::nullopt;
    std::string program = app.path + "/Contents/MacOS/" + *name;
    if (!IsRunnableFile(program)) return std::nullopt;
    return LaunchRequest{program, std::move(documents), {}, {}};
  }
  if (IsDesktopEntry(app) && DesktopEntryMayRun(app))
    return LaunchRequest{{}, std::move(documents), {}, app.path};
  return std::nullopt;
}

// A request that could not be carried out is told where the person looks, and kept.
OSErr CannotOpen(const std::string& path, const std::string& why, OSErr error) {
  Record("cannot open " + path + ": " + why);
  if (CurrentCallbacks().openFailed) CurrentCallbacks().openFailed(path, why);
  return error;
}

constexpr char kNotStarted[] = "its application could not be started";

// Why an item that cannot be read is not there to open, where a link says more than "gone".
std::string WhyNotThere(const Item& item) {
  int error = errno;
  struct stat link;
  if (lstat(item.path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
    return "it is no longer there";
  if (error == ELOOP) return "it is a link that cannot be followed: it leads round in a loop";
  if (error == ENOENT) return "it is a link to an item that is no longer there";
  return "it is a link that cannot be followed";
}

OSErr OpenItem(const Item& item) {
  if (auto launch = LaunchOf(item, {})) {
    if (!Launch(*launch)) return CannotOpen(item.path, kNotStarted, fnfErr);
    Record("launch " + item.path);
    return noErr;
  }
  if (IsDesktopEntry(item)) return CannotOpen(item.path, kUntrusted, errAEEventNotHandled);
  struct stat st;
  if (stat(item.path.c_str(), &st) != 0) return CannotOpen(item.path, WhyNotThere(item), fnfErr);
  if (S_ISDIR(st.st_mode)) {
    if (CurrentCallbacks().openFolder) CurrentCallbacks().openFolder(item.path);
    Record("open " + item.path);
    return noErr;
  }
  if (auto url = InternetLocationURL(item)) {
    if (!Launch({{}, {}, *url, {}})) {
      return CannotOpen(item.path, "no application opens its address", errAEEventNotHandled);
    }
    Record("open " + *url);
    return noErr;
  }
  if (!Launch({{}, {}, "file://" + tb::files::EscapedPath(item.path), {}})) {
    return CannotOpen(item.path, "no application opens it, or it could not be started",
                      errAEEventNotHandled);
  }
  Record("open " + item.path);
  return noErr;
}

}  // namespace

OSErr HandleOpen(const AppleEvent* event, AppleEvent*, SRefCon) {
  std::vector<Item> items;
  OSErr err = ItemsOf(event, keyDirectObject, &items);
  std::vector<Item> apps;
  DescType type;
  Size size;
  if (AESizeOfParam(event, keyAEUsing, &type, &size) == noErr) {
    OSErr appErr = ItemsOf(event, keyAEUsing, &apps);
    if (apps.size() != 1) return appErr != noErr ? appErr : OSErr{paramErr};
    for (const Item& item : items) {
      auto launch = LaunchOf(apps.front(), {item.path});
      if (!launch) {
        bool entry = IsDesktopEntry(apps.front());
        return CannotOpen(
            item.path,
            "“" + apps.front().path + "” is " +
                (entry ? "an application launcher not marked as trusted" : "no application"),
            errAEEventNotHandled);
      }
      if (Launch(*launch)) {
        Record("launch " + apps.front().path + " " + item.path);
      } else {
        OSErr failed = CannotOpen(item.path, kNotStarted, errAEEventNotHandled);
        if (err == noErr) err = failed;
      }
    }
    return err;
  }
  for (const Item& item : items) {
    OSErr e = OpenItem(item);
    if (err == noErr) err = e;
  }
  return err;
}

}  // namespace desktop::finder
