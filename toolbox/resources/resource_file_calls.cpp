// Resource files on disk: creating an empty map, opening a fork as a resource file.
#include <string>
#include <vector>

#include <MacErrors.h>
#include <PascalStrings.h>
#include <Resources.h>
#include "toolbox/core/guard.h"
#include "toolbox/core/text.h"
#include "toolbox/files/fork_replace.h"
#include "toolbox/resources/open_files.h"
#include "toolbox/resources/resource_open.h"

namespace tb::resources {
namespace {

// Larger forks are not opened; the format cannot address much more than this anyway.
constexpr long kLargestFork = 64L << 20;

// An open fork of the File Manager, closed with the resource file.
class OpenFork : public ForkStore {
 public:
  explicit OpenFork(SInt16 refNum) : refNum_(refNum) {}
  // The fork closes when the store is destroyed, either with the resource file or when opening it
  // fails.
  ~OpenFork() override { FSClose(refNum_); }
  SInt16 refNum() const override { return refNum_; }
  OSErr replace(std::span<const unsigned char> bytes) override {
    return files::ReplaceForkContents(refNum_, bytes.data(), bytes.size());
  }
  OSErr read(uint64_t offset, std::span<unsigned char> out) override {
    if (out.empty()) return noErr;
    // Offsets past kLargestFork are refused before the cast to long and reported as eofErr, the
    // same as a short fork.
    if (offset > static_cast<uint64_t>(kLargestFork)) return eofErr;
    if (OSErr err = SetFPos(refNum_, fsFromStart, static_cast<long>(offset)); err != noErr)
      return err;
    long count = static_cast<long>(out.size());
    OSErr err = FSRead(refNum_, &count, out.data());
    // A short read is reported as eofErr, which callers turn into mapReadErr.
    if (err == noErr && count != static_cast<long>(out.size())) err = eofErr;
    return err;
  }

 private:
  SInt16 refNum_;
};

enum class Fork { resource, data };

std::string KeyOf(const FSRef& ref, Fork fork) {
  // The prefix keeps one file's data fork and resource fork apart, so each can be open as its own
  // resource file; the FSRef's hidden bytes make up the rest.
  std::string key(fork == Fork::data ? "d" : "r");
  key.append(reinterpret_cast<const char*>(ref.hidden), sizeof ref.hidden);
  return key;
}

OSErr OpenForkOf(const FSRef& ref, Fork fork, SInt8 permission, SInt16* refNum) {
  HFSUniStr255 name;
  OSErr err = fork == Fork::data ? FSGetDataForkName(&name) : FSGetResourceForkName(&name);
  if (err != noErr) return err;
  return FSOpenFork(&ref, name.length, name.unicode, permission, refNum);
}

bool IsWriteRefusal(OSErr err) {
  return err == permErr || err == wrPermErr || err == fLckdErr || err == vLckdErr ||
         err == wPrErr || err == opWrErr;
}

SInt16 OpenAtUnguarded(const FSRef& ref, Fork fork, SInt8 permission) {
  const std::string key = KeyOf(ref, fork);
  // Opening an already open fork makes it current and returns its existing reference number
  // instead of opening it twice.
  if (ResourceFile* open = OpenFiles::shared().findKey(key)) {
    OpenFiles::shared().use(open->refNum());
    SetResError(noErr);
    return open->refNum();
  }
  // Any permission other than read-only first asks for read and write.
  bool writable = permission != fsRdPerm;
  SInt16 refNum = 0;
  OSErr err = OpenForkOf(ref, fork, writable ? fsRdWrPerm : fsRdPerm, &refNum);
  // Only fsCurPerm falls back to read-only when writing is refused, for example on a locked file
  // or volume; an explicit write permission keeps the error.
  if (permission == fsCurPerm && IsWriteRefusal(err)) {
    writable = false;
    err = OpenForkOf(ref, fork, fsRdPerm, &refNum);
  }
  if (err == errFSForkNotFound || err == eofErr) err = mapReadErr;  // no fork: no map
  if (err != noErr) {
    SetResError(err);
    return -1;
  }
  auto store = std::make_unique<OpenFork>(refNum);  // closes the fork if the map is bad
  long size = 0;
  // A fork larger than kLargestFork, for example 100 MB, is rejected as a bad map before anything
  // is read.
  if (err = GetEOF(refNum, &size); err == noErr && (size < 0 || size > kLargestFork)) {
    err = mapReadErr;
  }
  if (err != noErr) {
    SetResError(err);
    return -1;
  }
  SInt16 result =
      OpenResourceFile(std::move(store), static_cast<uint64_t>(size), writable, key, &err);
  SetResError(err);
  return result;
}

SInt16 OpenAt(const FSRef& ref, Fork fork, SInt8 permission) {
  return GuardedOr<SInt16>(
      -1, [&] { return OpenAtUnguarded(ref, fork, permission); }, SetResError);
}

SInt16 OpenSpec(const FSSpec* spec, Fork fork, SInt8 permission) {
  FSRef ref{};
  // A null spec reports paramErr without touching the chain.
  OSErr err = spec ? FSpMakeFSRef(spec, &ref) : OSErr{paramErr};
  if (err != noErr) {
    SetResError(err);
    return -1;
  }
  return OpenAt(ref, fork, permission);
}

}  // namespace

SInt16 OpenResFileInDataFork(const FSSpec& spec, SInt8 permission) {
  return OpenSpec(&spec, Fork::data, permission);
}

SInt16 OpenResFileAtPath(const std::filesystem::path& path, SInt8 permission) {
  FSRef ref{};
  OSErr err = Guarded([&]() -> OSErr {
    std::error_code error;
    // Relative paths are resolved against the working directory and normalized before
    // FSPathMakeRef.
    std::string absolute = std::filesystem::absolute(path, error).lexically_normal().string();
    if (error) return bdNamErr;
    return FSPathMakeRef(reinterpret_cast<const UInt8*>(absolute.c_str()), &ref, nullptr);
  });
  if (err != noErr) {
    SetResError(err);
    return -1;
  }
  return OpenAt(ref, Fork::data, permission);
}

}  // namespace tb::resources

SInt16 FSpOpenResFile(const FSSpec* spec, SInt8 permission) {
  return tb::resources::OpenSpec(spec, tb::resources::Fork::resource, permission);
}

void FSpCreateResFile(const FSSpec* spec, OSType creator, OSType fileType, ScriptCode scriptTag) {
  using namespace tb::resources;
  if (!spec) return SetResError(paramErr);
  SetResError(tb::Guarded([&]() -> OSErr {
    OSErr err = FSpCreate(spec, creator, fileType, scriptTag);
    // An existing file (dupFNErr) is accepted here; what happens next depends on its resource
    // fork.
    if (err != noErr && err != dupFNErr) return err;
    FSRef ref{};
    if (err = FSpMakeFSRef(spec, &ref); err != noErr) return err;
    // A resource file already open over this fork is left alone.
    if (OpenFiles::shared().findKey(KeyOf(ref, Fork::resource))) return dupFNErr;

    SInt16 refNum = 0;
    if (err = OpenForkOf(ref, Fork::resource, fsRdWrPerm, &refNum); err != noErr) return err;
    // Wrapping refNum closes the fork on every return below.
    OpenFork fork(refNum);
    long size = 0;
    err = GetEOF(refNum, &size);
    if (err == noErr && size > 0) return dupFNErr;  // a map is there already: leave it alone
    if (err != noErr) return err;
    auto bytes = SerializeResourceFork(EmptyResourceMap());
    // An empty fork gets a fresh empty map, written in one replace.
    return fork.replace(*bytes);
  }));
}
