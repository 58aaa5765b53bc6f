/*
 * Reads and writes the AppleDouble sidecar "._name" kept beside an item. An entry counts as a
 * sidecar only if it has the "._" name shape, opens non-blocking as a regular file, and starts
 * with the AppleDouble magic. Summarize then takes the Finder info, lock flag, resource fork
 * length and creation date from the descriptors. It works from a 4096-byte prefix and reads
 * further only for data past it. Writers call NoteOwnChange first, so nothing read earlier in the
 * read span is taken as known after the change, and they replace a sidecar through a temporary
 * file and a rename.
 */
#include "toolbox/files/sidecar.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "toolbox/core/byte_codec.h"
#include "toolbox/files/posix.h"
#include "toolbox/files/snapshot.h"
#include "toolbox/files/temporary_files.h"
#include "toolbox/host/HostItems.h"

namespace tb::files {
namespace {

// One read of this size covers the header and, usually, the small entries; Summarize reads the
// file again only for data lying beyond it.
constexpr size_t kPrefix = 4096;

// What the sidecar open as `fd` holds, from its first `got` bytes and its size.
SidecarSummary Summarize(int fd, const uint8_t* prefix, ssize_t got, uint64_t size) {
  SidecarSummary out;
  auto descriptors = appledouble::ReadDescriptors(
      std::span<const uint8_t>(prefix, static_cast<size_t>(got)), size);
  if (!descriptors) return out;
  // Copies at most the descriptor's length, from the prefix when it lies wholly inside it, else
  // from the file; a short or failed read zeroes the bytes asked for. Bytes past a short
  // descriptor keep their zero start, so a 16-byte Finder info entry fills only the first 16 of
  // 32.
  auto readAt = [&](const appledouble::Descriptor& d, uint8_t* into, size_t n) {
    n = std::min<uint64_t>(n, d.length);
    if (d.offset + n <= static_cast<uint64_t>(got)) {
      std::memcpy(into, prefix + d.offset, n);
    } else if (pread(fd, into, n, static_cast<off_t>(d.offset)) != static_cast<ssize_t>(n)) {
      std::memset(into, 0, n);
    }
  };
  // Only the first Finder info and the first resource fork descriptor count; later duplicates are
  // skipped.
  bool seenInfo = false, seenFork = false;
  for (auto& d : *descriptors) {
    if (d.id == appledouble::kFinderInfo && !seenInfo) {
      seenInfo = true;
      readAt(d, out.finderInfo.data(), out.finderInfo.size());
    } else if (d.id == appledouble::kResourceFork && !seenFork) {
      seenFork = true;
      out.resourceForkLength = d.length;
    } else if (d.id == appledouble::kFileDates && d.length >= 4) {
      uint8_t date[4] = {};
      readAt(d, date, 4);
      core::ByteReader in(date);
      int32_t value = INT32_MIN;
      if (in.ReadS32(&value) && value != INT32_MIN) out.created = value;  // 0x80000000: unknown
    } else if (d.id == appledouble::kMacFileInfo && d.length >= 4) {
      uint8_t info[4] = {};
      readAt(d, info, 4);
      // The lock flag is the low bit of the entry's fourth byte.
      out.locked = (info[3] & 0x01) != 0;
    }
  }
  return out;
}

SidecarSummary Summarize(int fd) {
  // A failed open (-1) reads as a blank summary, so callers can pass open's result straight in.
  if (fd < 0) return {};
  uint8_t prefix[kPrefix];
  ssize_t got = pread(fd, prefix, sizeof prefix, 0);
  if (got <= 0) return {};
  // A short read of a regular file ends at its end; only a larger file needs its size asked.
  uint64_t size = static_cast<uint64_t>(got);
  if (got == sizeof prefix) {
    struct stat st;
    if (fstat(fd, &st) != 0) return {};
    size = static_cast<uint64_t>(st.st_size);
  }
  return Summarize(fd, prefix, got, size);
}

// Opens "._name" the way a sidecar is opened: non-blocking, so that a FIFO of that name cannot
// hang a listing; `st` receives what it is. An invalid descriptor for what cannot be a sidecar.
Fd OpenSidecarEntry(int dirFd, std::string_view leaf, unsigned char type, struct stat* st) {
  auto slash = leaf.rfind('/');
  // `leaf` may be a whole path when dirFd is AT_FDCWD, so only its last part is checked for the
  // "._" shape.
  if (!IsSidecarName(leaf.substr(slash == std::string_view::npos ? 0 : slash + 1))) return Fd();
  // A known d_type other than regular rules the entry out without opening it; an unknown one is
  // settled by the fstat below.
  if (type != DT_UNKNOWN && type != DT_REG) return Fd();
  // O_NOFOLLOW makes the open fail on a symbolic link, so a link is never taken as a sidecar.
  Fd fd(openat(dirFd, std::string(leaf).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd || fstat(fd.get(), st) != 0 || !S_ISREG(st->st_mode)) return Fd();
  return fd;
}

bool HasMagic(const uint8_t* bytes, ssize_t got) {
  // `got` is pread's result: a failed read (-1) and a file shorter than four bytes both fail here.
  if (got < 4) return false;
  core::ByteReader in(std::span<const uint8_t>(bytes, 4));
  uint32_t value = 0;
  return in.ReadU32(&value) && value == appledouble::kMagic;
}

}  // namespace

bool IsSidecarName(std::string_view leaf) {
  return leaf.size() > 2 && leaf.starts_with("._");
}

bool IsSidecarEntry(int dirFd, std::string_view leaf, unsigned char type) {
  struct stat st;
  Fd fd = OpenSidecarEntry(dirFd, leaf, type, &st);
  if (!fd) return false;
  uint8_t magic[4];
  return HasMagic(magic, pread(fd.get(), magic, sizeof magic, 0));
}

bool ReadSidecarEntry(int dirFd, std::string_view leaf, unsigned char type,
                      SidecarSummary* summary) {
  struct stat st;
  Fd fd = OpenSidecarEntry(dirFd, leaf, type, &st);
  if (!fd) return false;
  uint8_t prefix[kPrefix];
  ssize_t got = pread(fd.get(), prefix, sizeof prefix, 0);
  if (!HasMagic(prefix, got)) return false;
  *summary = Summarize(fd.get(), prefix, got, static_cast<uint64_t>(st.st_size));
  return true;
}

// "a/b/c" gives "a/b/._c"; with no slash, rfind gives npos, npos + 1 wraps to 0, and "c" gives
// "._c".
std::string SidecarPath(std::string_view itemPath) {
  auto slash = itemPath.rfind('/');
  std::string out(itemPath.substr(0, slash + 1));
  out += "._";
  out += itemPath.substr(slash + 1);
  return out;
}

SidecarSummary ReadSidecarSummary(int dirFd, std::string_view leaf) {
  std::string name = "._";
  name += leaf;
  // Opened without OpenSidecarEntry's checks; O_NONBLOCK still keeps a FIFO from hanging the open,
  // and a failed open reads as blank.
  Fd fd(openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  return Summarize(fd.get());
}

SidecarSummary ReadSidecarSummary(std::string_view itemPath) {
  Fd fd(open(SidecarPath(itemPath).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  return Summarize(fd.get());
}

appledouble::Sidecar LoadSidecar(std::string_view itemPath) {
  auto bytes = ReadWholeFile(SidecarPath(itemPath));
  if (!bytes) return {};
  auto decoded = appledouble::Decode(*bytes);
  return decoded ? std::move(*decoded) : appledouble::Sidecar{};
}

OSErr WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
  // Noted first, so that snapshots read earlier in the span are checked again.
  NoteOwnChange();
  std::string temp;
  Fd fd;
  // The temporary lies in the same folder as `path`, so the rename replaces the file within one
  // file system.
  if (OSErr err = MakeTempBeside(path, &temp, &fd); err != noErr) return err;
  OSErr err = WriteAll(fd.get(), bytes.data(), bytes.size());
  // mkostemp creates the file with mode 0600; it is given 0644 before it takes the real name.
  fchmod(fd.get(), 0644);
  // fsync comes before the rename so the name never points at contents not yet on disk; a write
  // error skips both.
  if (err == noErr && (fsync(fd.get()) != 0 || rename(temp.c_str(), path.c_str()) != 0)) {
    err = ErrorFromErrno(errno);
  }
  // On any failure the temporary is removed; on success the rename has already taken its name
  // away.
  if (err != noErr) unlink(temp.c_str());
  return err;
}

OSErr StoreSidecar(std::string_view itemPath, const appledouble::Sidecar& sidecar) {
  NoteOwnChange();
  std::string path = SidecarPath(itemPath);
  // "._name" is the user's own file there: it is neither overwritten nor removed.
  if (SidecarNameTaken(itemPath)) return sidecar.empty() ? OSErr{noErr} : OSErr{dupFNErr};
  if (sidecar.empty()) {
    // A sidecar that is already absent counts as success.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) return ErrorFromErrno(errno);
    return noErr;
  }
  auto bytes = appledouble::Encode(sidecar);
  return WriteFileAtomically(path, bytes);
}

OSErr MoveSidecar(std::string_view fromItemPath, std::string_view toItemPath) {
  NoteOwnChange();
  std::string from = SidecarPath(fromItemPath), to = SidecarPath(toItemPath);
  if (!IsSidecarEntry(AT_FDCWD, from)) {
    // The item has none of its own; one already at the new name was left by an item that is
    // gone, and must not lend its flags to this one. An ordinary item stays where it is.
    if (IsSidecarEntry(AT_FDCWD, to)) unlink(to.c_str());
    return noErr;
  }
  struct stat st;
  // lstat makes even a dangling link at the new name count as taken, while an existing sidecar
  // there is replaced by the rename.
  if (lstat(to.c_str(), &st) == 0 && !IsSidecarEntry(AT_FDCWD, to)) return dupFNErr;
  // ENOENT means the sidecar went away between the check and the rename, and is not an error.
  if (rename(from.c_str(), to.c_str()) != 0 && errno != ENOENT) return ErrorFromErrno(errno);
  return noErr;
}

void RemoveSidecar(std::string_view itemPath) {
  NoteOwnChange();
  std::string path = SidecarPath(itemPath);
  // Only a real sidecar is removed, and the unlink's outcome is not reported.
  if (IsSidecarEntry(AT_FDCWD, path)) unlink(path.c_str());
}

bool IsSidecarFile(const std::string& path) {
  return IsSidecarEntry(AT_FDCWD, path);
}

bool SidecarNameTaken(std::string_view itemPath) {
  std::string path = SidecarPath(itemPath);
  struct stat st;
  // A missing name is not taken; anything there that is not a sidecar is.
  return lstat(path.c_str(), &st) == 0 && !IsSidecarEntry(AT_FDCWD, path);
}

OSErr CopySidecar(std::string_view fromItemPath, std::string_view toItemPath) {
  NoteOwnChange();
  // The bytes are copied as they are, without decoding.
  auto bytes = ReadWholeFile(SidecarPath(fromItemPath));
  if (!bytes) {
    RemoveSidecar(toItemPath);  // the copy has no metadata either
    return noErr;
  }
  // Checked only when there is something to write, as in StoreSidecar.
  if (SidecarNameTaken(toItemPath)) return dupFNErr;
  return WriteFileAtomically(SidecarPath(toItemPath), *bytes);
}

}  // namespace tb::files
