// Resource Manager calls on the chain of open files: counting, getting and changing resources.
#include <MacErrors.h>
#include <PascalStrings.h>
#include <Resources.h>
#include "toolbox/core/guard.h"
#include "toolbox/core/memory.h"
#include "toolbox/resources/open_files.h"

using tb::resources::LoadedResource;
using tb::resources::OpenFiles;
using tb::resources::ResourceFile;

namespace tb::resources {
namespace {
// The result of the last Resource Manager call, read by ResError; the calls below set it on
// success too.
OSErr gResError = noErr;
}  // namespace

void SetResError(OSErr err) {
  gResError = err;
}
}  // namespace tb::resources

namespace {

using tb::resources::SetResError;

// The resource a handle stands for, or nullptr with ResError set.
LoadedResource* Locate(Handle h, ResourceFile** file = nullptr, ResType* type = nullptr) {
  // Two searches: home finds which open file holds the handle, then findHandle in that file yields
  // the entry and its type.
  ResourceFile* home = OpenFiles::shared().home(h);
  LoadedResource* res = home ? home->findHandle(h, type) : nullptr;
  if (file) *file = home;
  SetResError(res ? noErr : resNotFound);
  return res;
}

Handle Load(ResourceFile* file, LoadedResource* res) {
  if (!res) {
    SetResError(resNotFound);
    return nullptr;
  }
  OSErr err = noErr;
  // ResError takes the file's result, so a failed read reports mapReadErr and a failed allocation
  // memFullErr.
  Handle h = file->load(*res, &err);
  SetResError(err);
  return h;
}

// Keeps a changed resource's data when its handle leaves the file's care; false, with
// ResError set, when there is no memory to keep it in.
bool KeepData(LoadedResource* res) {
  // Only a loaded, changed resource needs its bytes saved. After this copy, snapshot writes
  // resource.data for it, since it no longer has a handle.
  if (!res->handle || !(res->resource.attributes & tb::resources::kResChanged)) return true;
  return tb::GuardedOr(
      false,
      [&] {
        res->resource.data.assign(*res->handle, *res->handle + GetHandleSize(res->handle));
        return true;
      },
      SetResError);
}

}  // namespace

OSErr ResError() {
  return tb::resources::gResError;
}

SInt16 CountResources(ResType theType) {
  return tb::GuardedOr<SInt16>(
      0,
      [&] {
        size_t count = 0;
        for (auto* file : OpenFiles::shared().chain()) {
          // Each file in the chain contributes, so the same type and ID in two files is counted
          // twice.
          if (auto* type = file->findType(theType)) count += type->resources.size();
        }
        SetResError(noErr);
        // The count is clamped to the largest SInt16, so 40000 resources report 32767.
        return static_cast<SInt16>(std::min<size_t>(count, 0x7FFF));
      },
      SetResError);
}

SInt16 Count1Resources(ResType theType) {
  auto* file = OpenFiles::shared().current();
  auto* type = file ? file->findType(theType) : nullptr;
  // With no current file, or the system file current, the count is 0 and ResError is still noErr.
  SetResError(noErr);
  return type ? static_cast<SInt16>(std::min<size_t>(type->resources.size(), 0x7FFF)) : 0;
}

SInt16 Count1Types() {
  auto* file = OpenFiles::shared().current();
  SetResError(noErr);
  return file ? static_cast<SInt16>(std::min<size_t>(file->types().size(), 0x7FFF)) : 0;
}

void Get1IndType(ResType* theType, SInt16 index) {
  // The index is 1-based; *theType is zeroed first so a failed lookup leaves 0 in it.
  if (!theType) return SetResError(paramErr);
  *theType = 0;
  auto* file = OpenFiles::shared().current();
  if (!file || index < 1 || static_cast<size_t>(index) > file->types().size()) {
    return SetResError(resNotFound);
  }
  *theType = file->types()[index - 1].type;
  SetResError(noErr);
}

Handle GetResource(ResType theType, SInt16 theID) {
  return tb::GuardedOr<Handle>(
      nullptr,
      [&]() -> Handle {
        for (auto* file : OpenFiles::shared().chain()) {
          // The first file from the current one down that holds the ID answers, even if loading it
          // fails; older files are not tried.
          if (auto* res = file->find(theType, theID)) return Load(file, res);
        }
        SetResError(resNotFound);
        return nullptr;
      },
      SetResError);
}

Handle Get1Resource(ResType theType, SInt16 theID) {
  auto* file = OpenFiles::shared().current();
  // Only the current file is searched. Load reports resNotFound for a null entry, including when
  // no file is current.
  return Load(file, file ? file->find(theType, theID) : nullptr);
}

Handle GetNamedResource(ResType theType, ConstStr255Param name) {
  return tb::GuardedOr<Handle>(
      nullptr,
      [&]() -> Handle {
        for (auto* file : OpenFiles::shared().chain()) {
          // As with GetResource, the first file in chain order holding a resource of that type and
          // name answers.
          if (auto* res = file->findNamed(theType, tb::PascalView(name))) return Load(file, res);
        }
        SetResError(resNotFound);
        return nullptr;
      },
      SetResError);
}

Handle Get1NamedResource(ResType theType, ConstStr255Param name) {
  auto* file = OpenFiles::shared().current();
  return Load(file, file ? file->findNamed(theType, tb::PascalView(name)) : nullptr);
}

Handle Get1IndResource(ResType theType, SInt16 index) {
  auto* file = OpenFiles::shared().current();
  auto* type = file ? file->findType(theType) : nullptr;
  if (!type || index < 1 || static_cast<size_t>(index) > type->resources.size()) {
    SetResError(resNotFound);
    return nullptr;
  }
  return Load(file, &type->resources[index - 1]);
}

void GetResInfo(Handle theResource, SInt16* theID, ResType* theType, Str255 name) {
  ResType type = 0;
  auto* res = Locate(theResource, nullptr, &type);
  if (!res) return;
  if (theID) *theID = res->resource.id;
  if (theType) *theType = type;
  if (name) {
    const std::optional<std::string>& stored = res->resource.name;
    // The buffer is taken as 256 bytes: a length byte and up to 255 characters. An unnamed
    // resource yields an empty string.
    tb::SetPascal(name, 256, stored ? std::string_view(*stored) : std::string_view(""));
  }
}

SInt16 GetResAttrs(Handle theResource) {
  auto* res = Locate(theResource);
  return res ? res->resource.attributes : 0;
}

void SetResAttrs(Handle theResource, SInt16 attrs) {
  ResourceFile* file = nullptr;
  auto* res = Locate(theResource, &file);
  if (!res) return;
  // A read-only file refuses. Otherwise only the low byte of attrs is kept, so 0x01A0 keeps 0xA0,
  // and the changed bit stays as it was.
  if (!file->writable()) return SetResError(wrPermErr);
  // The new attributes reach the disk with the map; the data is not marked changed.
  res->resource.attributes = (static_cast<UInt8>(attrs) & ~tb::resources::kResChanged) |
                             (res->resource.attributes & tb::resources::kResChanged);
  file->markChanged();
}

void SetResInfo(Handle theResource, SInt16 theID, ConstStr255Param name) {
  ResourceFile* file = nullptr;
  auto* res = Locate(theResource, &file);
  if (!res) return;
  // A protected resource refuses a new ID or name with resAttrErr, and so does a file that cannot
  // be written.
  if (!file->writable() || (res->resource.attributes & tb::resources::kResProtected)) {
    return SetResError(resAttrErr);
  }
  if (name) {
    // Made before anything changes, so that a failure leaves the resource as it was.
    std::optional<std::string> newName;
    bool made = tb::GuardedOr(
        false,
        [&] {
          // An empty Pascal name clears the name, while a null one keeps the old name.
          if (name[0] > 0) newName.emplace(tb::PascalView(name));
          return true;
        },
        SetResError);
    if (!made) return;
    res->resource.name = std::move(newName);
  }
  res->resource.id = theID;
  file->markChanged();
}

SInt16 GetResFileAttrs(SInt16 refNum) {
  auto* file = OpenFiles::shared().find(refNum);
  SetResError(file ? noErr : resFNotFound);
  return file ? static_cast<SInt16>(file->attributes()) : 0;
}

void SetResFileAttrs(SInt16 refNum, SInt16 attrs) {
  auto* file = OpenFiles::shared().find(refNum);
  if (!file) return SetResError(resFNotFound);
  // setAttributes always adds the map changed bit, so the new attributes are written at the next
  // update.
  file->setAttributes(static_cast<UInt16>(attrs));
  SetResError(noErr);
}

void AddResource(Handle theData, ResType theType, SInt16 theID, ConstStr255Param name) {
  auto& files = OpenFiles::shared();
  ResourceFile* file = files.current();
  // The handle must not already belong to any open file, and the current file must accept writes.
  if (!theData || !file || !file->writable() || files.home(theData)) {
    return SetResError(addResFailed);
  }
  tb::GuardedVoid(
      [&] {
        tb::resources::Resource res;
        res.id = theID;
        if (name && name[0] > 0) res.name.emplace(tb::PascalView(name));
        // Marked changed so that snapshot takes the bytes from theData; the file holds the handle
        // from here on.
        res.attributes = tb::resources::kResChanged;
        file->add(theType, std::move(res), theData);
        SetResError(noErr);
      },
      SetResError);
}

void RemoveResource(Handle theResource) {
  ResourceFile* file = OpenFiles::shared().home(theResource);
  if (!file) return SetResError(rmvResFailed);
  if (!file->writable()) return SetResError(rmvResFailed);
  auto* res = file->findHandle(theResource);
  if (res->resource.attributes & tb::resources::kResProtected) return SetResError(rmvResFailed);
  file->remove(theResource);  // the handle is now an ordinary one, the caller's
  SetResError(noErr);
}

void DetachResource(Handle theResource) {
  auto* res = Locate(theResource);
  // The entry keeps its data, so a later get builds a fresh handle while the detached one stays
  // the caller's.
  if (!res || !KeepData(res)) return;
  res->handle = nullptr;
}

void ReleaseResource(Handle theResource) {
  auto* res = Locate(theResource);
  // If saving changed data fails, the handle stays loaded, so no changes are lost.
  if (!res || !KeepData(res)) return;
  DisposeHandle(res->handle);
  res->handle = nullptr;
}

void ChangedResource(Handle theResource) {
  ResourceFile* file = nullptr;
  auto* res = Locate(theResource, &file);
  if (!res) return;
  // Protection is checked before writability, so a protected resource in a read-only file reports
  // resAttrErr.
  if (res->resource.attributes & tb::resources::kResProtected) return SetResError(resAttrErr);
  if (!file->writable()) return SetResError(wrPermErr);
  res->resource.attributes |= tb::resources::kResChanged;
  file->markChanged();
}

void WriteResource(Handle theResource) {
  ResourceFile* file = nullptr;
  auto* res = Locate(theResource, &file);
  if (!res) return;
  // An unchanged resource leaves ResError at the noErr that Locate set, and nothing is written.
  if (!(res->resource.attributes & tb::resources::kResChanged)) return;
  // The map and every resource are written together, so the fork is consistent on disk.
  SetResError(tb::Guarded([&] { return file->update(); }));
}

void UseResFile(SInt16 refNum) {
  SetResError(OpenFiles::shared().use(refNum) ? noErr : resFNotFound);
}

SInt16 CurResFile() {
  SetResError(noErr);
  return OpenFiles::shared().currentRefNum();
}

void UpdateResFile(SInt16 refNum) {
  auto* file = OpenFiles::shared().find(refNum);
  // A file with nothing changed writes nothing, and ResError then reads noErr.
  SetResError(file ? tb::Guarded([&] { return file->update(); }) : OSErr{resFNotFound});
}

void CloseResFile(SInt16 refNum) {
  SetResError(OpenFiles::shared().close(refNum));
}

SInt16 HomeResFile(Handle theResource) {
  ResourceFile* file = OpenFiles::shared().home(theResource);
  SetResError(file ? noErr : resNotFound);
  // A handle that no open file holds gives -1.
  return file ? file->refNum() : -1;
}
