// Item facts and the flags derived from them.
#include "toolbox/launch/item_facts.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "toolbox/core/read_span.h"
#include "toolbox/launch/desktop_entries.h"

namespace tb::launch {

namespace {

// The facts read last inside the running read span: a listing asks about one item several
// times in a row (its display name, its flags, its icon), and the span already takes the item
// as it was read. Outside any span nothing is kept.
struct KeptFacts {
  uint64_t epoch = 0;
  FSRef ref{};
  bool withPath = false;
  ItemFacts facts;
};

KeptFacts& Kept() {
  // Per thread, as the pointer handed out is; made once and kept for the thread's life (a
  // thread-local object of its own would be asked about its construction at every access).
  thread_local KeptFacts* kept = nullptr;
  if (!kept) kept = new KeptFacts;
  return *kept;
}

bool SameRef(const FSRef& a, const FSRef& b) {
  return std::memcmp(a.hidden, b.hidden, sizeof a.hidden) == 0;
}

// The Finder flags sit at offset 8 of both FInfo and DInfo.
UInt16 FinderFlagsOf(const FSCatalogInfo& info) {
  UInt16 flags;
  std::memcpy(&flags, info.finderInfo + 8, sizeof flags);
  return flags;
}

bool IEqualsAscii(std::u16string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t c = a[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    char d = b[i];
    if (d >= 'A' && d <= 'Z') d = static_cast<char>(d - 'A' + 'a');
    if (c != static_cast<char16_t>(d)) return false;
  }
  return true;
}

}  // namespace

OSErr ReadFacts(const FSRef* ref, const ItemFacts** out, bool withPath) {
  if (!ref || !out) return paramErr;
  KeptFacts& kept = Kept();
  const uint64_t epoch = SpanEpoch();
  if (epoch != 0 && kept.epoch == epoch && SameRef(kept.ref, *ref) &&
      (kept.withPath || !withPath)) {
    *out = &kept.facts;
    return noErr;
  }
  kept.epoch = 0;
  FSCatalogInfo info{};
  HFSUniStr255 name{};
  // The permissions carry the Linux mode, so a link is known without another lstat.
  OSErr err = FSGetCatalogInfo(
      ref, kFSCatInfoNodeFlags | kFSCatInfoNodeID | kFSCatInfoPermissions | kFSCatInfoFinderInfo,
      &info, &name, nullptr, nullptr);
  if (err != noErr) return err;
  ItemFacts& facts = kept.facts;
  facts.name.assign(reinterpret_cast<const char16_t*>(name.unicode), name.length);
  facts.path.clear();
  facts.isFolder = (info.nodeFlags & kFSNodeIsDirectoryMask) != 0;
  facts.isVolume = info.nodeID == fsRtDirID;
  facts.finderFlags = facts.isVolume ? 0 : FinderFlagsOf(info);
  facts.type = 0;
  facts.creator = 0;
  if (!facts.isFolder) {
    FInfo finfo;
    std::memcpy(&finfo, info.finderInfo, sizeof finfo);
    facts.type = finfo.fdType;
    facts.creator = finfo.fdCreator;
  }
  facts.isSymlink = S_ISLNK(info.permissions[2]);
  facts.applicationName.clear();
  // A launcher is an application by what it holds: its file is read for that.
  bool launcher =
      S_ISREG(info.permissions[2]) && std::u16string_view(facts.name).ends_with(u".desktop");
  if (withPath || launcher) {
    std::array<UInt8, PATH_MAX> path{};
    if (FSRefMakePath(ref, path.data(), path.size()) == noErr) {
      facts.path = reinterpret_cast<const char*>(path.data());
    }
  }
  if (launcher && !facts.path.empty()) {
    facts.applicationName = DesktopApplicationName(facts.path).value_or("");
  }
  // Kept for the span the calls above read in (none outside a dispatch).
  if (epoch != 0 && SpanEpoch() == epoch) {
    kept.epoch = epoch;
    kept.ref = *ref;
    kept.withPath = withPath;
  }
  *out = &facts;
  return noErr;
}

std::u16string_view ExtensionOf(std::u16string_view name) {
  size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
  std::u16string_view ext = name.substr(dot + 1);
  if (ext.find_first_of(u" /") != std::u16string_view::npos) return {};
  return ext;
}

bool IsBundleExtension(std::u16string_view extension) {
  static constexpr std::string_view kBundles[] = {
      "app",        "bundle", "plugin", "framework",   "kext",     "pkg",    "mpkg",
      "component",  "wdgt",   "rtfd",   "qlgenerator", "prefPane", "saver",  "service",
      "mdimporter", "xpc",    "appex",  "menu",        "docset",   "action", "workflow"};
  return std::any_of(std::begin(kBundles), std::end(kBundles),
                     [&](std::string_view b) { return IEqualsAscii(extension, b); });
}

LSItemInfoFlags FlagsOf(const ItemFacts& item) {
  LSItemInfoFlags flags = 0;
  if (item.isVolume) return kLSItemInfoIsContainer | kLSItemInfoIsVolume;
  std::u16string_view ext = ExtensionOf(item.name);
  if (item.isFolder) {
    flags |= kLSItemInfoIsContainer;
    if (IsBundleExtension(ext) || (item.finderFlags & kHasBundle)) flags |= kLSItemInfoIsPackage;
    if ((flags & kLSItemInfoIsPackage) && IEqualsAscii(ext, "app")) {
      flags |= kLSItemInfoIsApplication | kLSItemInfoIsNativeApp;
    }
  } else {
    flags |= kLSItemInfoIsPlainFile;
    if (item.finderFlags & kIsAlias) flags |= kLSItemInfoIsAliasFile;
    if (item.type == 'APPL' || !item.applicationName.empty())
      flags |= kLSItemInfoIsApplication | kLSItemInfoIsNativeApp;
  }
  if (item.isSymlink) flags |= kLSItemInfoIsSymlink;
  if ((item.finderFlags & kIsInvisible) || (!item.name.empty() && item.name[0] == u'.')) {
    flags |= kLSItemInfoIsInvisible;
  }
  if (item.finderFlags & kExtensionHidden) flags |= kLSItemInfoExtensionIsHidden;
  return flags;
}

}  // namespace tb::launch
