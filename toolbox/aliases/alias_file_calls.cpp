// Resolving alias files and symbolic links in place.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "toolbox/aliases/alias_file.h"
#include "toolbox/aliases/alias_record.h"
#include "toolbox/core/guard.h"
#include "toolbox/core/memory.h"
#include "toolbox/files/catalog.h"
#include "toolbox/files/guard.h"
#include "toolbox/files/sidecar.h"
#include "toolbox/resources/resource_map.h"

using namespace tb::aliases;

namespace {

enum class Kind { plain, aliasFile, symlink };

// Larger forks are not alias files.
constexpr long kLargestAliasFork = 1 << 20;

struct Item {
  Kind kind = Kind::plain;
  bool isFolder = false;
  std::string path;
};

// Every field is reset before filling, so the one Item reused across a chain keeps nothing from
// the step before. Only a regular file with kIsAlias in its stored Finder flags is an alias file;
// folders and other node kinds are plain.
OSErr Classify(const FSSpec& spec, Item* item) {
  return tb::files::ReadGuarded([&]() -> OSErr {
    tb::files::Node held;
    auto found = tb::files::NodeForSpec(&spec, &held);
    if (!found) return found.error();
    const tb::files::Node& node = **found;
    item->isFolder = node.isFolder();
    item->kind = Kind::plain;
    item->path.clear();
    if (S_ISLNK(node.st.st_mode)) {
      item->kind = Kind::symlink;
      item->path = node.path;  // only a link is followed by its path
    } else if (S_ISREG(node.st.st_mode)) {
      // The Finder flags: big-endian, at offset 8 of the stored Finder information.
      const auto info = tb::files::SidecarOf(node).finderInfo;
      // Example: bytes 0x80 and 0x00 give 0x8000, the kIsAlias bit, so the file counts as an alias
      // file.
      const UInt16 flags = static_cast<UInt16>(info[8] << 8 | info[9]);
      if (flags & kIsAlias) item->kind = Kind::aliasFile;
    }
    return noErr;
  });
}

// The FSSpec is reached through an FSRef. A missing folder along the path becomes fnfErr, so a
// dangling link reads the same whichever component is missing.
OSErr SpecForPath(const std::string& path, FSSpec* spec) {
  FSRef ref;
  OSErr err = FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr);
  if (err != noErr) return err == dirNFErr ? OSErr{fnfErr} : err;
  return FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, spec, nullptr);
}

// A link's target, relative links taken from the link's folder; a dangling link is fnfErr.
OSErr FollowLink(const std::string& linkPath, FSSpec* next) {
  char buffer[PATH_MAX];
  ssize_t n = readlink(linkPath.c_str(), buffer, sizeof buffer - 1);
  // Zero bytes and a readlink failure both count as a dangling link; this also keeps target
  // non-empty for the front() check below.
  if (n <= 0) return fnfErr;
  std::string target(buffer, static_cast<size_t>(n));
  // Example: link /a/b/l pointing to ../c becomes /a/b/../c; link /l pointing to x becomes /x,
  // since the slash at offset 0 gives the root.
  if (target.front() != '/') {
    auto slash = linkPath.rfind('/');
    target = (slash == 0 ? std::string("/") : linkPath.substr(0, slash + 1)) + target;
  }
  return SpecForPath(target, next);
}

// The record is copied into a fresh handle for ResolveAlias, with the alias file as the starting
// point for relative levels. The changed flag is dropped and the handle disposed, so an updated
// record is never written back.
OSErr FollowAliasFile(const FSSpec& aliasFile, FSSpec* next) {
  std::vector<uint8_t> bytes;
  if (OSErr err = ReadAliasResource(aliasFile, &bytes); err != noErr) return err;
  Handle h = tb::NewHandleWith(bytes.data(), static_cast<Size>(bytes.size()));
  if (!h) return memFullErr;
  Boolean changed = false;
  OSErr err = ResolveAlias(&aliasFile, reinterpret_cast<AliasHandle>(h), next, &changed);
  DisposeHandle(h);
  return err;
}

}  // namespace

namespace tb::aliases {

OSErr ReadAliasResource(const FSSpec& aliasFile, std::vector<uint8_t>* bytes) {
  SInt16 refNum = 0;
  OSErr err = FSpOpenRF(&aliasFile, fsRdPerm, &refNum);
  if (err != noErr) return err == errFSForkNotFound ? OSErr{resNotFound} : err;
  long size = 0;
  err = GetEOF(refNum, &size);
  std::vector<uint8_t> fork;
  // An empty fork, or one above kLargestAliasFork, is mapReadErr before anything is allocated.
  if (err == noErr && (size <= 0 || size > kLargestAliasFork)) err = mapReadErr;
  if (err == noErr) {
    fork.resize(static_cast<size_t>(size));
    long count = size;
    err = FSRead(refNum, &count, fork.data());
    // eofErr with every byte read counts as success, and any short read is mapReadErr. Example:
    // size 300 and count 300 with eofErr give noErr; count 200 gives mapReadErr.
    if (err == eofErr || (err == noErr && count != size)) err = count == size ? noErr : mapReadErr;
  }
  FSClose(refNum);
  if (err != noErr) return err;
  resources::ResourceMap map;
  if (err = resources::ParseResourceFork(fork, &map); err != noErr) return err;
  for (auto& type : map.types) {
    if (type.type != kAliasResourceType) continue;
    for (auto& res : type.resources) {
      if (res.id != 0) continue;
      *bytes = std::move(res.data);
      return noErr;
    }
  }
  return resNotFound;
}

}  // namespace tb::aliases

OSErr ResolveAliasFileWithMountFlags(FSSpec* theSpec, Boolean resolveAliasChains,
                                     Boolean* targetIsFolder, Boolean* wasAliased,
                                     unsigned long /*mountFlags*/) {
  if (!theSpec || !targetIsFolder || !wasAliased) return paramErr;
  // On failure the flags still say something defined: an alias file or link that cannot be
  // resolved is aliased, and no folder.
  *targetIsFolder = false;
  *wasAliased = false;
  return tb::Guarded([&]() -> OSErr {
    FSSpec current = *theSpec;
    bool aliased = false;
    Item item;
    for (int steps = 0;; ++steps) {
      if (OSErr err = Classify(current, &item); err != noErr) return err;
      // This is recorded from the first step only, so a start that is an alias file or link still
      // reads as aliased when a later step fails.
      if (steps == 0) *wasAliased = item.kind != Kind::plain;
      // Without chains the loop stops right after one follow, because aliased is then true, even
      // when the item reached is itself an alias; targetIsFolder then describes that item.
      if (item.kind == Kind::plain || (aliased && !resolveAliasChains)) break;
      // Up to kChainLimit follows are made; an eleventh item that is still not plain gives fnfErr.
      if (steps == kChainLimit) return fnfErr;  // a loop, or a chain too long to be meant
      FSSpec next{};
      OSErr err = item.kind == Kind::symlink ? FollowLink(item.path, &next)
                                             : FollowAliasFile(current, &next);
      if (err != noErr) return err;
      current = next;
      aliased = true;
    }
    *theSpec = current;
    *targetIsFolder = item.isFolder;
    *wasAliased = aliased;
    return noErr;
  });
}

OSErr ResolveAliasFile(FSSpec* theSpec, Boolean resolveAliasChains, Boolean* targetIsFolder,
                       Boolean* wasAliased) {
  return ResolveAliasFileWithMountFlags(theSpec, resolveAliasChains, targetIsFolder, wasAliased,
                                        kResolveAliasFileNoUI);
}

OSErr ResolveAliasFileWithMountFlagsNoUI(FSSpec* theSpec, Boolean resolveAliasChains,
                                         Boolean* targetIsFolder, Boolean* wasAliased,
                                         unsigned long mountFlags) {
  return ResolveAliasFileWithMountFlags(theSpec, resolveAliasChains, targetIsFolder, wasAliased,
                                        mountFlags);
}

// The FSRef is turned into an FSSpec, resolved, and turned back; theRef is replaced only when
// resolution succeeds.
OSErr FSResolveAliasFileWithMountFlags(FSRef* theRef, Boolean resolveAliasChains,
                                       Boolean* targetIsFolder, Boolean* wasAliased,
                                       unsigned long mountFlags) {
  if (!theRef) return paramErr;
  FSSpec spec;
  OSErr err = FSGetCatalogInfo(theRef, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr);
  if (err != noErr) return err;
  err = ResolveAliasFileWithMountFlags(&spec, resolveAliasChains, targetIsFolder, wasAliased,
                                       mountFlags);
  if (err != noErr) return err;
  return FSpMakeFSRef(&spec, theRef);
}

OSErr FSResolveAliasFile(FSRef* theRef, Boolean resolveAliasChains, Boolean* targetIsFolder,
                         Boolean* wasAliased) {
  return FSResolveAliasFileWithMountFlags(theRef, resolveAliasChains, targetIsFolder, wasAliased,
                                          kResolveAliasFileNoUI);
}
