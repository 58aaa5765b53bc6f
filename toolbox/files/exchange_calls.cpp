// Exchanging two files' contents: the File Manager's safe save.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "toolbox/files/catalog.h"
#include "toolbox/files/forks.h"
#include "toolbox/files/guard.h"
#include "toolbox/files/posix.h"
#include "toolbox/files/sidecar.h"
#include "toolbox/files/snapshot.h"
#include "toolbox/files/temporary_files.h"

using namespace tb::files;

namespace {

// Swaps the two names in one step. Where the file system cannot, the destination is still
// replaced in one step (the source's name is briefly missing instead).
OSErr ExchangeNames(const std::string& source, const std::string& dest) {
  if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, dest.c_str(), RENAME_EXCHANGE) == 0) {
    return noErr;
  }
  if (errno != EINVAL && errno != ENOSYS) return ErrorFromErrno(errno);
  std::string hold;
  Fd unused;
  if (OSErr err = MakeTempBeside(dest, &hold, &unused); err != noErr) return err;
  unused.reset();
  unlink(hold.c_str());
  // For a moment the hold is the only name of the destination's content: locked through the
  // destination, it is never taken for a dead writer's leftover.
  Fd held(open(dest.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (held) HoldReadLock(held.get());
  if (link(dest.c_str(), hold.c_str()) != 0) return ErrorFromErrno(errno);
  if (rename(source.c_str(), dest.c_str()) != 0 || rename(hold.c_str(), source.c_str()) != 0) {
    OSErr err = ErrorFromErrno(errno);
    unlink(hold.c_str());
    return err;
  }
  return noErr;
}

// Each name keeps its permission bits: give each file the other's before the names swap.
OSErr TradeModes(const Node& a, const Node& b) {
  mode_t modeA = a.st.st_mode & 07777, modeB = b.st.st_mode & 07777;
  if (modeA == modeB) return noErr;
  if (chmod(a.path.c_str(), modeB) != 0) return ErrorFromErrno(errno);
  if (chmod(b.path.c_str(), modeA) != 0) {
    OSErr err = ErrorFromErrno(errno);
    chmod(a.path.c_str(), modeA);
    return err;
  }
  return noErr;
}

// The resource forks follow the contents; the Finder information stays with the names.
OSErr TradeResourceForks(const std::string& a, const std::string& b) {
  auto sidecarA = LoadSidecar(a), sidecarB = LoadSidecar(b);
  if (sidecarA.resourceFork.empty() && sidecarB.resourceFork.empty()) return noErr;
  std::swap(sidecarA.resourceFork, sidecarB.resourceFork);
  if (OSErr err = StoreSidecar(a, sidecarA); err != noErr) return err;
  return StoreSidecar(b, sidecarB);
}

}  // namespace

OSErr FSpExchangeFiles(const FSSpec* source, const FSSpec* dest) {
  if (!source || !dest) return paramErr;
  return Guarded([&]() -> OSErr {
    auto a = NodeForSpec(source);
    if (!a) return a.error();
    auto b = NodeForSpec(dest);
    if (!b) return b.error();
    if (a->isFolder() || b->isFolder()) return notAFileErr;
    if (a->volume != b->volume || a->st.st_dev != b->st.st_dev) return diffVolErr;
    if (a->path == b->path) return noErr;
    if (IsLocked(*a) || IsLocked(*b)) return fLckdErr;
    if (OSErr err = TradeModes(*a, *b); err != noErr) return err;
    if (OSErr err = ExchangeNames(a->path, b->path); err != noErr) {
      chmod(a->path.c_str(), a->st.st_mode & 07777);
      chmod(b->path.c_str(), b->st.st_mode & 07777);
      return err;
    }
    NoteForksExchanged(*a, *b);
    a->volume->paths[a->id] = b->path;
    a->volume->paths[b->id] = a->path;
    ForgetSnapshots();
    return TradeResourceForks(a->path, b->path);
  });
}
