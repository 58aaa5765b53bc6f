// Making, resolving and reading alias records.
#include <cstring>

#include <PascalStrings.h>
#include "toolbox/aliases/alias_record.h"
#include "toolbox/aliases/alias_target.h"
#include "toolbox/aliases/resolve.h"
#include "toolbox/core/byte_codec.h"
#include "toolbox/core/guard.h"
#include "toolbox/core/memory.h"
#include "toolbox/files/guard.h"

using namespace tb::aliases;
using tb::files::Guarded;
using tb::files::Node;

namespace {

// The file a record is relative to; one that cannot be found makes the record absolute.
std::optional<Node> FromNode(const FSSpec* spec) {
  // A null spec, or one whose item cannot be found, yields no node, so the record is made without
  // a file to be relative to.
  if (!spec) return std::nullopt;
  auto node = tb::files::NodeForSpec(spec);
  if (!node) return std::nullopt;
  return std::move(*node);
}
// The FSRef form of the same rule.
std::optional<Node> FromNode(const FSRef* ref) {
  if (!ref) return std::nullopt;
  auto node = tb::files::NodeForRef(ref);
  if (!node) return std::nullopt;
  return std::move(*node);
}

// Target picks, at compile time, whether the item is looked up as an FSSpec or an FSRef. *alias is
// cleared before any work, so every failure after the null checks leaves it null. The found item
// is described at the requested detail and then serialised into a new handle.
template <typename Target, typename From>
OSErr MakeAlias(const From* fromFile, const Target* target, Detail detail, AliasHandle* alias) {
  if (!target || !alias) return paramErr;
  *alias = nullptr;
  return Guarded([&]() -> OSErr {
    // Starts as paramErr; both branches below replace it with the lookup result.
    tb::files::Result<Node> node = OSErr{paramErr};
    if constexpr (std::is_same_v<Target, FSSpec>) {
      node = tb::files::NodeForSpec(target);
    } else {
      node = tb::files::NodeForRef(target);
    }
    if (!node) return node.error();
    auto from = FromNode(fromFile);
    AliasData data;
    if (OSErr err = DescribeItem(*node, from ? &*from : nullptr, detail, &data); err != noErr) {
      return err;
    }
    return NewAliasHandle(SerializeAliasRecord(data), alias);
  });
}

// What tells that a record no longer says where its item is.
bool Moved(const AliasData& a, const AliasData& b) {
  return a.kind != b.kind || a.volumeName != b.volumeName || a.parentId != b.parentId ||
         a.name != b.name || a.fileId != b.fileId || a.posixPath != b.posixPath ||
         a.mountPoint != b.mountPoint || a.unicodeName != b.unicodeName;
}

// Finds the record's item and brings the record up to date when the item moved.
template <typename From>
OSErr ResolveToNode(const From* fromFile, AliasHandle alias, Node* out, Boolean* wasChanged,
                    FSSpec* missing) {
  if (!alias) return paramErr;
  if (wasChanged) *wasChanged = false;
  AliasData record;
  if (OSErr err = ReadAliasHandle(alias, &record); err != noErr) return err;
  auto from = FromNode(fromFile);
  Search search = FindTarget(record, from ? &*from : nullptr);
  if (!search.found) {
    if (missing && search.parent) {
      missing->vRefNum = search.parent->volume->vRefNum;
      missing->parID = static_cast<SInt32>(search.parent->id);
      tb::SetPascal(missing->name, sizeof missing->name, record.name);
    }
    return search.error;
  }
  AliasData fresh;
  // Keep the record's level of detail: a minimal one has no toolbox path. The item is described
  // in full only when it moved: most records resolve to where they were.
  Detail detail = record.absolutePath ? Detail::full : Detail::minimal;
  // The cheap DescribePlace check comes first, so a full description is built only when the item
  // seems to have moved. The record is rewritten only if that full description still differs.
  if (Moved(record, DescribePlace(*search.found)) &&
      DescribeItem(*search.found, from ? &*from : nullptr, detail, &fresh) == noErr &&
      Moved(record, fresh)) {
    // The refreshed record keeps the user type the caller set.
    fresh.userType = record.userType;
    if (OSErr err = WriteAliasHandle(alias, SerializeAliasRecord(fresh)); err != noErr) {
      return err;
    }
    if (wasChanged) *wasChanged = true;
  }
  *out = std::move(*search.found);
  return noErr;
}

// The bytes a handle holds; empty for a null or purged one.
tb::core::ByteReader HandleBytes(AliasHandle alias) {
  // A null handle or a purged one (null master pointer) gives an empty reader, so the readers
  // below see no bytes.
  if (!alias || !*alias) return {};
  Size size = GetHandleSize(reinterpret_cast<Handle>(alias));
  if (size <= 0) return {};
  return tb::core::ByteReader(
      {reinterpret_cast<const uint8_t*>(*alias), static_cast<size_t>(size)});
}

}  // namespace

OSErr NewAlias(const FSSpec* fromFile, const FSSpec* target, AliasHandle* alias) {
  return MakeAlias(fromFile, target, Detail::full, alias);
}

OSErr NewAliasMinimal(const FSSpec* target, AliasHandle* alias) {
  // The null is cast so the template can deduce From as FSSpec.
  return MakeAlias(static_cast<const FSSpec*>(nullptr), target, Detail::minimal, alias);
}

OSErr FSNewAlias(const FSRef* fromFile, const FSRef* target, AliasHandle* alias) {
  return MakeAlias(fromFile, target, Detail::full, alias);
}

OSErr FSNewAliasMinimal(const FSRef* target, AliasHandle* alias) {
  return MakeAlias(static_cast<const FSRef*>(nullptr), target, Detail::minimal, alias);
}

// mountFlags is ignored. `target` is also passed as the missing-item spec, so when the item is
// gone but its folder is found, `target` names where the item was, while the search's error is
// returned.
OSErr ResolveAliasWithMountFlags(const FSSpec* fromFile, AliasHandle alias, FSSpec* target,
                                 Boolean* wasChanged, unsigned long /*mountFlags*/) {
  if (!target || !wasChanged) return paramErr;
  return Guarded([&]() -> OSErr {
    Node node;
    if (OSErr err = ResolveToNode(fromFile, alias, &node, wasChanged, target); err != noErr) {
      return err;
    }
    return tb::files::MakeSpec(node, target);
  });
}

OSErr ResolveAlias(const FSSpec* fromFile, AliasHandle alias, FSSpec* target, Boolean* wasChanged) {
  return ResolveAliasWithMountFlags(fromFile, alias, target, wasChanged, 0);
}

OSErr FSResolveAliasWithMountFlags(const FSRef* fromFile, AliasHandle alias, FSRef* target,
                                   Boolean* wasChanged, unsigned long /*mountFlags*/) {
  if (!target || !wasChanged) return paramErr;
  return Guarded([&]() -> OSErr {
    Node node;
    // An FSRef cannot name a missing item, so no spec for one is asked for.
    OSErr err = ResolveToNode(fromFile, alias, &node, wasChanged, static_cast<FSSpec*>(nullptr));
    if (err != noErr) return err;
    tb::files::MakeRef(node, target);
    return noErr;
  });
}

OSErr FSResolveAlias(const FSRef* fromFile, AliasHandle alias, FSRef* target, Boolean* wasChanged) {
  return FSResolveAliasWithMountFlags(fromFile, alias, target, wasChanged, 0);
}

// Builds a fresh full record for the target and gives it the old record's user type. The caller's
// handle is rewritten, and wasChanged set, only when the bytes differ. If resizing fails, MemError
// is returned and wasChanged stays false. The fresh handle is disposed on every path after it is
// made.
OSErr UpdateAlias(const FSSpec* fromFile, const FSSpec* target, AliasHandle alias,
                  Boolean* wasChanged) {
  if (!target || !alias || !*alias || !wasChanged) return paramErr;
  *wasChanged = false;
  AliasHandle fresh = nullptr;
  if (OSErr err = NewAlias(fromFile, target, &fresh); err != noErr) return err;
  auto h = reinterpret_cast<Handle>(alias);
  auto f = reinterpret_cast<Handle>(fresh);
  Size oldSize = GetHandleSize(h);
  Size newSize = GetHandleSize(f);
  // The caller's user type stays.
  if (oldSize >= 4) std::memcpy(*f, *h, 4);
  bool same = oldSize == newSize && std::memcmp(*h, *f, static_cast<size_t>(newSize)) == 0;
  OSErr err = noErr;
  if (!same) {
    SetHandleSize(h, newSize);
    err = MemError();
    if (err == noErr) {
      std::memcpy(*h, *f, static_cast<size_t>(newSize));
      *wasChanged = true;
    }
  }
  DisposeHandle(f);
  return err;
}

// theString is emptied first, so every early return leaves an empty string. Zone and server names
// are always empty. The volume name is capped at 28 bytes, the other names at 64.
OSErr GetAliasInfo(AliasHandle alias, AliasInfoType index, Str63 theString) {
  if (!theString) return paramErr;
  theString[0] = 0;
  return tb::Guarded([&]() -> OSErr {
    AliasData record;
    if (OSErr err = ReadAliasHandle(alias, &record); err != noErr) return err;
    switch (index) {
      case asiZoneName:
      case asiServerName:
        return noErr;  // local volumes only
      case asiVolumeName:
        tb::SetPascal(theString, 28, record.volumeName);
        return noErr;
      case asiAliasName:
        tb::SetPascal(theString, 64, record.name);
        return noErr;
      default:
        break;
    }
    // Indexes below asiZoneName are rejected.
    if (index < asiZoneName) return paramErr;
    // Folder names: the parent's is kept on its own; the others come from the toolbox path
    // "Volume:outer:...:parent:name".
    if (index == asiParentName && record.parentName) {
      tb::SetPascal(theString, 64, *record.parentName);
      return noErr;
    }
    // Without a toolbox path, higher indexes give an empty string.
    if (!record.absolutePath) return noErr;
    std::vector<std::string_view> parts;
    std::string_view path = *record.absolutePath;
    // Splits on ':' without keeping a trailing empty piece. "Disk:a:b:file" gives [Disk, a, b,
    // file].
    while (!path.empty()) {
      auto colon = path.find(':');
      parts.push_back(path.substr(0, colon));
      if (colon == std::string_view::npos) break;
      path.remove_prefix(colon + 1);
    }
    // parts: volume, folders..., name. Index 1 is the folder holding the item.
    if (static_cast<size_t>(index) + 1 < parts.size()) {
      tb::SetPascal(theString, 64, parts[parts.size() - 1 - static_cast<size_t>(index)]);
    }
    return noErr;
  });
}

// The user type is the record's first four bytes. A null, purged or shorter handle gives 0.
OSType GetAliasUserType(AliasHandle alias) {
  uint32_t userType = 0;
  return HandleBytes(alias).ReadU32(&userType) ? userType : 0;
}

// Handles shorter than four bytes are left untouched. Otherwise the first four bytes are
// overwritten in place, encoded by the same byte codec that GetAliasUserType reads with.
void SetAliasUserType(AliasHandle alias, OSType userType) {
  if (HandleBytes(alias).remaining() < 4) return;
  tb::core::ByteWriter out;
  out.PutU32(userType);
  std::memcpy(*alias, out.bytes().data(), out.size());
}

// Returns the 16-bit size the record stores after its 4-byte user type, not the handle's size. A
// handle too short to hold it gives 0.
Size GetAliasSize(AliasHandle alias) {
  auto in = HandleBytes(alias);
  uint16_t size = 0;
  return in.Skip(4) && in.ReadU16(&size) ? size : 0;
}
