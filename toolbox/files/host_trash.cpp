// Deleting moves to the user's freedesktop trash: the item under files/, a .trashinfo record
// under info/ saying where it came from, and its sidecar beside it under the matching name.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "toolbox/files/sidecar.h"
#include "toolbox/files/snapshot.h"
#include "toolbox/host/HostItems.h"

namespace tb::files {
namespace {

// Trashed names are tried as "name", "name.2", ... up to this many.
constexpr int kMaxNameTries = 1000;

// XDG_DATA_HOME is used only when it is absolute, then HOME; with neither there is no trash.
std::optional<std::string> TrashDirectory() {
  const char* data = getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return std::string(data) + "/Trash";
  const char* home = getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/share/Trash";
  return std::nullopt;
}

// The deletion date is local time without a zone. If localtime_r fails, the date is left empty.
std::string TrashInfo(const std::string& path) {
  char date[32] = "";
  time_t now = time(nullptr);
  struct tm local;
  if (localtime_r(&now, &local)) strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  return "[Trash Info]\nPath=" + EscapedPath(path) + "\nDeletionDate=" + date + "\n";
}

// Moves across file systems by copying, when a rename cannot.
OSErr MoveItem(const std::string& from, const std::string& to) {
  NoteOwnChange();
  if (rename(from.c_str(), to.c_str()) == 0) return noErr;
  if (errno != EXDEV) return errno == EACCES || errno == EPERM ? OSErr{permErr} : OSErr{ioErr};
  std::error_code error;
  std::filesystem::copy(
      from, to,
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
      error);
  if (!error) std::filesystem::remove_all(from, error);
  return error ? OSErr{ioErr} : OSErr{noErr};
}

// The DeletionDate of a .trashinfo record whose Path is `escapedPath`; empty when it is another's.
std::string DeletionDateFrom(const std::filesystem::path& info, const std::string& escapedPath) {
  // A record counts as ours when any line is exactly Path= and the escaped path; the last
  // DeletionDate line is taken. A matching record without a date gives "0", which still counts but
  // sorts before the dates TrashInfo writes.
  std::ifstream in(info);
  std::string line, date;
  bool ours = false;
  while (std::getline(in, line)) {
    if (line == "Path=" + escapedPath) ours = true;
    if (line.starts_with("DeletionDate=")) date = line.substr(13);
  }
  return ours ? (date.empty() ? std::string("0") : date) : std::string();
}

}  // namespace

// Refuses when something already occupies the original path. The newest record for that path wins,
// and its item in files/ has the record's name minus ".trashinfo", so "a.2.trashinfo" names
// files/a.2.
OSErr PutBackFromTrash(const std::string& originalPath) {
  auto trash = TrashDirectory();
  if (!trash) return fnfErr;
  struct stat st;
  if (lstat(originalPath.c_str(), &st) == 0) return dupFNErr;
  const std::string escaped = EscapedPath(originalPath);
  std::filesystem::path newest;
  std::string newestDate;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(*trash + "/info", error)) {
    if (entry.path().extension() != ".trashinfo") continue;
    std::string date = DeletionDateFrom(entry.path(), escaped);
    // ISO dates compare as text; a later entry of the same second wins by its longer name.
    if (!date.empty() &&
        (date > newestDate ||
         (date == newestDate && entry.path().string().size() > newest.string().size()))) {
      newest = entry.path();
      newestDate = date;
    }
  }
  if (newest.empty()) return fnfErr;
  std::string trashed = *trash + "/files/" + newest.stem().string();
  if (lstat(trashed.c_str(), &st) != 0) return fnfErr;
  OSErr err = MoveItem(trashed, originalPath);
  if (err != noErr) return err;
  // If the sidecar cannot be moved, it is copied and then removed from the trash.
  if (MoveSidecar(trashed, originalPath) != noErr) {
    CopySidecar(trashed, originalPath);
    RemoveSidecar(trashed);
  }
  // The record is removed last, and an error in removing it is ignored.
  std::filesystem::remove(newest, error);
  return noErr;
}

// Any failure to turn the spec into a path or to read its flags is reported as fnfErr, and a
// locked item gives fLckdErr.
OSErr MoveItemToTrash(const FSSpec& item) {
  FSRef ref;
  FSCatalogInfo catalog;
  UInt8 pathBytes[4096];
  if (FSpMakeFSRef(&item, &ref) != noErr ||
      FSGetCatalogInfo(&ref, kFSCatInfoNodeFlags, &catalog, nullptr, nullptr, nullptr) != noErr ||
      FSRefMakePath(&ref, pathBytes, sizeof pathBytes) != noErr) {
    return fnfErr;
  }
  const std::string path(reinterpret_cast<const char*>(pathBytes));
  if (catalog.nodeFlags & kFSNodeLockedMask) return fLckdErr;
  auto trash = TrashDirectory();
  if (!trash) return dirNFErr;
  std::error_code error;
  std::filesystem::create_directories(*trash + "/files", error);
  std::filesystem::create_directories(*trash + "/info", error);
  // The trash folder is made private to the user; the result is not checked.
  chmod(trash->c_str(), 0700);

  std::string leaf = std::filesystem::path(path).filename().string();
  // Names are tried as "leaf", "leaf.2" up to "leaf.1000"; when all are taken, the result is
  // dupFNErr.
  for (int n = 1; n <= kMaxNameTries; ++n) {
    std::string name = n == 1 ? leaf : leaf + "." + std::to_string(n);
    std::string info = *trash + "/info/" + name + ".trashinfo";
    std::string target = *trash + "/files/" + name;
    // The info file, made exclusively, reserves the name.
    int fd = open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return ioErr;
    }
    struct stat taken;
    // A name already used in files/ loses its reservation and the next name is tried.
    if (lstat(target.c_str(), &taken) == 0) {
      close(fd);
      unlink(info.c_str());
      continue;
    }
    std::string text = TrashInfo(path);
    // A short write counts as a failure, and the record is removed.
    bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (close(fd) != 0 || !written) {
      unlink(info.c_str());
      return ioErr;
    }
    // The item moves only after its record is written; if the move fails, the record is removed
    // again.
    OSErr err = MoveItem(path, target);
    if (err != noErr) {
      unlink(info.c_str());
      return err;
    }
    if (MoveSidecar(path, target) != noErr) {
      CopySidecar(path, target);
      RemoveSidecar(path);
    }
    return noErr;
  }
  return dupFNErr;
}

// Percent-encodes, in uppercase hex, every byte outside letters, digits, '/', '-', '_', '.' and
// '~'. Each byte of a multi-byte UTF-8 character is encoded separately, and a space becomes "%20".
std::string EscapedPath(std::string_view path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace tb::files
