/*
 * Keeps each open resource file's map in memory as type entries holding resources and the handles
 * lent out for them. It also keeps one process-wide list of open files, newest last, whose
 * newest-to-oldest order starting at the current file is the search chain. A file opened writable
 * arrives fully parsed; a read-only one arrives with only its map and a fork layout, and load
 * reads each resource's bytes from the fork on first use. Changes set per-resource and map-wide
 * changed bits. Update snapshots the model, serializes it, replaces the whole fork and only then
 * clears those bits. Closing a file writes it, moves the current mark to the next older file and
 * destroys it, disposing the handles it still holds.
 */
#include "toolbox/resources/open_files.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <MacErrors.h>
#include "toolbox/core/guard.h"
#include "toolbox/core/memory.h"

namespace tb::resources {

ResourceFile::ResourceFile(std::unique_ptr<ForkStore> store, ResourceMap map, bool writable,
                           std::string key, std::optional<ForkLayout> layout)
    : store_(std::move(store)),
      reserved_(map.reserved),
      attributes_(map.attributes),
      writable_(writable),
      key_(std::move(key)),
      layout_(layout) {
  // Types are merged by ResType. For example, an entry for one type with IDs 1 and 2, then another
  // entry for the same type with ID 3, become one entry holding all three in map order. Every
  // resource starts with no handle.
  for (auto& type : map.types) {
    // Some writers split one type over two entries; keep one entry per type.
    TypeEntry* entry = findType(type.type);
    if (!entry) entry = &types_.emplace_back(TypeEntry{type.type, {}});
    for (auto& res : type.resources) entry->resources.push_back({std::move(res), nullptr});
  }
  // A freshly opened map counts as unchanged even if its stored attributes carried the changed
  // bit, so update writes nothing until something is changed here.
  attributes_ &= ~kMapChanged;
}

ResourceFile::~ResourceFile() {
  // Handles not detached, released or removed are still owned by the file, so they go with it.
  for (auto& type : types_) {
    for (auto& res : type.resources) DisposeHandle(res.handle);
  }
}

TypeEntry* ResourceFile::findType(ResType type) {
  for (auto& entry : types_) {
    if (entry.type == type) return &entry;
  }
  return nullptr;
}

// Returns the first resource of the type with that ID; with duplicate IDs the earlier one in map
// order wins.
LoadedResource* ResourceFile::find(ResType type, SInt16 id) {
  if (auto* entry = findType(type)) {
    for (auto& res : entry->resources) {
      if (res.resource.id == id) return &res;
    }
  }
  return nullptr;
}

LoadedResource* ResourceFile::findNamed(ResType type, std::string_view name) {
  if (auto* entry = findType(type)) {
    for (auto& res : entry->resources) {
      // An unnamed resource compares as the empty string, so an empty name finds the first unnamed
      // resource of the type.
      if (res.resource.name.value_or("") == name) return &res;
    }
  }
  return nullptr;
}

// Searches every type of this file; `type`, when given, receives the type of the matching entry
// and is left alone on a miss.
LoadedResource* ResourceFile::findHandle(Handle h, ResType* type) {
  if (!h) return nullptr;
  for (auto& entry : types_) {
    for (auto& res : entry.resources) {
      if (res.handle == h) {
        if (type) *type = entry.type;
        return &res;
      }
    }
  }
  return nullptr;
}

Handle ResourceFile::load(LoadedResource& res, OSErr* err) {
  *err = noErr;
  // An already loaded resource returns its existing handle, so repeated gets share one handle.
  if (res.handle) return res.handle;
  Resource& r = res.resource;
  if (r.unread) {
    // Read now, from the fork: its length word, then its bytes.
    std::array<unsigned char, 4> word{};
    uint64_t offset = 0;
    uint32_t length = 0;
    // Without a layout there is no place to read an unread resource from, and that is reported as
    // a damaged map.
    if (!layout_) {
      *err = mapReadErr;
    } else if (OSErr read = store_->read(uint64_t{layout_->dataOffset} + *r.unread, word);
               read != noErr) {
      *err = read == eofErr ? OSErr{mapReadErr} : read;
    } else {
      *err = ResourceDataExtent(*layout_, *r.unread, word, &offset, &length);
    }
    // `offset` is absolute in the fork and `length` has been checked to fit the data area, so this
    // read stays inside the extent the layout claims.
    if (*err == noErr) {
      std::vector<unsigned char> data(length);
      OSErr read = store_->read(offset, data);
      if (read != noErr) {
        *err = read == eofErr ? OSErr{mapReadErr} : read;
      } else {
        // Keeping the bytes in r.data and clearing unread means a later load after a release
        // builds the handle from memory instead of the fork.
        r.data = std::move(data);
        r.unread.reset();
      }
    }
    if (*err != noErr) return nullptr;
  }
  // On memFullErr the bytes stay cached in r.data, so a later load retries only the allocation.
  res.handle = NewHandleWith(r.data.data(), static_cast<Size>(r.data.size()));
  if (!res.handle) *err = memFullErr;
  return res.handle;
}

LoadedResource& ResourceFile::add(ResType type, Resource resource, Handle h) {
  TypeEntry* entry = findType(type);
  if (!entry) entry = &types_.emplace_back(TypeEntry{type, {}});
  // The map counts as changed, but the resource's own changed bit is whatever the caller put in
  // `resource.attributes`.
  markChanged();
  return entry->resources.emplace_back(LoadedResource{std::move(resource), h});
}

void ResourceFile::remove(Handle h) {
  for (auto t = types_.begin(); t != types_.end(); ++t) {
    auto& list = t->resources;
    auto it = std::find_if(list.begin(), list.end(), [h](auto& r) { return r.handle == h; });
    if (it == list.end()) continue;
    // Only the first entry holding the handle is dropped, and an emptied type is erased too.
    // Returning right after keeps the erased iterator from being advanced.
    list.erase(it);
    if (list.empty()) types_.erase(t);
    markChanged();
    return;
  }
}

ResourceMap ResourceFile::snapshot() const {
  ResourceMap map;
  map.reserved = reserved_;
  // The copies go out with their changed bits cleared, as they describe what will be on disk.
  map.attributes = attributes_ & ~kMapChanged;
  for (const auto& entry : types_) {
    ResourceType type{entry.type, {}};
    for (const auto& res : entry.resources) {
      Resource copy = res.resource;
      copy.attributes &= ~kResChanged;
      // Only a loaded resource marked changed takes its bytes from the handle; the rest keep the
      // data they were read or detached with.
      if (res.handle && (res.resource.attributes & kResChanged)) {
        const Size size = GetHandleSize(res.handle);
        copy.data.assign(*res.handle, *res.handle + size);
      }
      type.resources.push_back(std::move(copy));
    }
    // Every entry gives one ResourceType, even an empty one, so index t here matches types_ in
    // update's walk afterwards.
    map.types.push_back(std::move(type));
  }
  return map;
}

OSErr ResourceFile::update() {
  if (!changed() || (attributes_ & kMapReadOnly)) return noErr;  // a read-only map stays as is
  // A file opened read-only reports wrPermErr when it has changes to write.
  if (!writable_) return wrPermErr;
  ResourceMap map = snapshot();
  // Serializing fails for maps too large for the format's 16- and 24-bit fields, and for maps
  // holding unread data; all of these are reported as memFullErr.
  auto bytes = SerializeResourceFork(map);
  if (!bytes) return memFullErr;
  // A failed replace returns before any changed bit is cleared, so the next update tries again.
  if (OSErr err = store_->replace(*bytes); err != noErr) return err;
  // What is on disk is now what the handles hold.
  size_t t = 0;
  for (auto& entry : types_) {
    size_t r = 0;
    for (auto& res : entry.resources) {
      // Moves back the data copied into the snapshot, so a changed resource's stored bytes now
      // match its handle and survive a later release.
      res.resource.data = std::move(map.types[t].resources[r++].data);
      res.resource.attributes &= ~kResChanged;
    }
    ++t;
  }
  attributes_ &= ~kMapChanged;
  return noErr;
}

OpenFiles& OpenFiles::shared() {
  static OpenFiles files;
  static bool applicationOpened = false;
  if (!applicationOpened) {
    applicationOpened = true;  // first, as opening it comes back here
    OpenApplicationResourceFile();
  }
  return files;
}

SInt16 OpenFiles::add(std::unique_ptr<ResourceFile> file) {
  // The new file becomes current, and since it is pushed last it heads the chain.
  current_ = file->refNum();
  files_.push_back(std::move(file));
  return current_;
}

ResourceFile* OpenFiles::find(SInt16 refNum) {
  for (auto& file : files_) {
    if (file->refNum() == refNum) return file.get();
  }
  return nullptr;
}

ResourceFile* OpenFiles::findKey(const std::string& key) {
  for (auto& file : files_) {
    if (file->key() == key) return file.get();
  }
  return nullptr;
}

// Returns the first open file found whose entries hold this handle.
ResourceFile* OpenFiles::home(Handle h) {
  if (!h) return nullptr;
  for (auto& file : files_) {
    if (file->findHandle(h)) return file.get();
  }
  return nullptr;
}

std::vector<ResourceFile*> OpenFiles::chain() {
  std::vector<ResourceFile*> result;
  bool found = false;
  // Walks from newest to oldest and collects from the current file on. With files A, B and C
  // opened in that order and B current, the chain is B then A. A current_ of 0 matches no file and
  // gives an empty chain.
  for (auto it = files_.rbegin(); it != files_.rend(); ++it) {
    found = found || (*it)->refNum() == current_;
    if (found) result.push_back(it->get());
  }
  return result;
}

ResourceFile* OpenFiles::current() {
  return find(current_);
}

bool OpenFiles::use(SInt16 refNum) {
  // 0 is always accepted and selects the system file, which makes current() null and chain()
  // empty.
  if (refNum != 0 && !find(refNum)) return false;
  current_ = refNum;
  return true;
}

OSErr OpenFiles::close(SInt16 refNum) {
  auto it = std::find_if(files_.begin(), files_.end(),
                         [refNum](auto& f) { return f->refNum() == refNum; });
  if (it == files_.end()) return resFNotFound;
  // The file closes even when its changes cannot be written for want of memory.
  OSErr err = Guarded([&] { return (*it)->update(); });
  if (current_ == refNum) {
    // The next older file becomes current, as when the newest file of a chain closes.
    current_ = it == files_.begin() ? 0 : (*(it - 1))->refNum();
  }
  // Destroying the file disposes its remaining handles and destroys its store.
  files_.erase(it);
  return err;
}

namespace {

// A read of the fork that finds it shorter than it said: not a sound map.
OSErr ReadPart(ForkStore& store, uint64_t offset, std::span<unsigned char> out) {
  OSErr err = store.read(offset, out);
  return err == eofErr ? OSErr{mapReadErr} : err;
}

}  // namespace

SInt16 OpenResourceFile(std::unique_ptr<ForkStore> store, uint64_t forkSize, bool writable,
                        std::string key, OSErr* err) {
  ResourceMap map;
  std::optional<ForkLayout> layout;
  // A writable file is read whole because update rewrites the fork from the in-memory model, which
  // needs every resource's bytes.
  if (writable) {
    std::vector<unsigned char> bytes(forkSize);
    *err = ReadPart(*store, 0, bytes);
    if (*err == noErr) *err = ParseResourceFork(bytes, &map);
  } else {
    // The prefix is capped at the fork's size, so a fork shorter than the header fails in
    // ReadForkLayout rather than in the read.
    std::vector<unsigned char> prefix(std::min<uint64_t>(forkSize, kForkPrefix));
    layout.emplace();
    *err = ReadPart(*store, 0, prefix);
    if (*err == noErr) *err = ReadForkLayout(prefix, forkSize, &*layout);
    if (*err == noErr) {
      std::vector<unsigned char> mapBytes(layout->mapLength);
      *err = ReadPart(*store, layout->mapOffset, mapBytes);
      if (*err == noErr) *err = ParseResourceMap(prefix, *layout, mapBytes, &map);
    }
  }
  // On failure the store is destroyed here with the caller seeing -1 and *err set.
  if (*err != noErr) return -1;
  auto file = std::make_unique<ResourceFile>(std::move(store), std::move(map), writable,
                                             std::move(key), layout);
  return OpenFiles::shared().add(std::move(file));
}

}  // namespace tb::resources
