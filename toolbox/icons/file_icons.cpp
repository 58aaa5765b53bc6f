// The icons of files and folders: a custom icon from the item's resource fork when its Finder
// flags say it has one, an application launcher's own picture, else the generic icon of its
// kind.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <LaunchServices.h>
#include "toolbox/core/guard.h"
#include "toolbox/files/guard.h"
#include "toolbox/icons/icon_family.h"
#include "toolbox/icons/icon_registry.h"
#include "toolbox/icons/icons.h"
#include "toolbox/launch/desktop_entries.h"
#include "toolbox/launch/item_facts.h"
#include "toolbox/resources/resource_map.h"

using namespace tb::icons;

namespace {

// Larger forks are not read for an icon.
constexpr long kForkLimit = 16 * 1024 * 1024;

std::vector<unsigned char> ReadResourceFork(const FSRef* ref) {
  HFSUniStr255 forkName{};
  FSGetResourceForkName(&forkName);
  FSIORefNum fork = 0;
  if (FSOpenFork(ref, forkName.length, forkName.unicode, fsRdPerm, &fork) != noErr) return {};
  std::vector<unsigned char> bytes;
  long size = 0;
  if (GetEOF(fork, &size) == noErr && size > 0 && size <= kForkLimit) {
    bytes.resize(static_cast<size_t>(size));
    long count = size;
    if (FSRead(fork, &count, bytes.data()) != noErr || count != size) bytes.clear();
  }
  FSClose(fork);
  return bytes;
}

// The custom icon of a file is in its own fork; a folder's is in its "Icon\r" file.
IconRef CustomIcon(const FSRef* ref, bool isFolder) {
  FSRef holder = *ref;
  if (isFolder) {
    static const UniChar kIconFile[] = {'I', 'c', 'o', 'n', '\r'};
    if (FSMakeFSRefUnicode(ref, 5, kIconFile, 0, &holder) != noErr) return nullptr;
  }
  std::vector<unsigned char> fork = ReadResourceFork(&holder);
  if (fork.empty()) return nullptr;
  tb::resources::ResourceMap map;
  if (tb::resources::ParseResourceFork(fork, &map) != noErr) return nullptr;
  for (const auto& type : map.types) {
    if (type.type != kIconFamilyType) continue;
    for (const auto& res : type.resources) {
      if (res.id != kCustomIconResource) continue;
      auto family = SoundFamily(res.data);
      return family ? NewIcon(*family) : nullptr;
    }
  }
  return nullptr;
}

// An application launcher's own picture, as a family of one PNG-coded element.
IconRef LauncherIcon(const std::string& launcher) {
  constexpr std::uintmax_t kPictureLimit = 4 * 1024 * 1024;
  auto file = tb::launch::DesktopApplicationIconFile(launcher);
  if (!file) return nullptr;
  std::error_code error;
  std::uintmax_t size = std::filesystem::file_size(*file, error);
  if (error || size < 8 || size > kPictureLimit) return nullptr;
  std::vector<uint8_t> family(16 + size);
  std::ifstream in(*file, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(family.data() + 16), static_cast<std::streamsize>(size)))
    return nullptr;
  static const uint8_t kPngMagic[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (std::memcmp(family.data() + 16, kPngMagic, sizeof kPngMagic) != 0) return nullptr;
  auto put = [&](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) family[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
  };
  put(0, 'icns');
  put(4, static_cast<uint32_t>(family.size()));
  put(8, 'ic07');
  put(12, static_cast<uint32_t>(8 + size));
  return NewIcon(family);
}

OSType GenericIconType(LSItemInfoFlags flags) {
  if (flags & (kLSItemInfoIsAliasFile | kLSItemInfoIsSymlink)) return kVantorelGenericAliasIcon;
  if (flags & kLSItemInfoIsApplication) return kGenericApplicationIcon;
  if (flags & kLSItemInfoIsPackage) return kVantorelGenericPackageIcon;
  if (flags & kLSItemInfoIsContainer) return kGenericFolderIcon;
  return kGenericDocumentIcon;
}

}  // namespace

OSErr GetIconRefFromFSRef(const FSRef* ref, IconRef* theIconRef, SInt16* theLabel) {
  if (!ref || !theIconRef) return paramErr;
  *theIconRef = nullptr;
  return tb::Guarded([&]() -> OSErr {
    // One reading of the item gives the Finder flags and Launch Services' flags alike.
    const tb::launch::ItemFacts* facts = nullptr;
    if (OSErr err = tb::launch::ReadFacts(ref, &facts); err != noErr) return err;
    // Taken before the custom icon is looked for: that reads other items.
    const UInt16 finderFlags = facts->finderFlags;
    const bool isFolder = facts->isFolder;
    const OSType generic = GenericIconType(tb::launch::FlagsOf(*facts));
    const std::string launcher = facts->applicationName.empty() ? "" : facts->path;
    if (theLabel) *theLabel = static_cast<SInt16>((finderFlags & kColor) >> 1);
    if (finderFlags & kHasCustomIcon) {
      if (IconRef icon = CustomIcon(ref, isFolder)) {
        *theIconRef = icon;
        return noErr;
      }
    }
    if (!launcher.empty()) {
      if (IconRef icon = LauncherIcon(launcher)) {
        *theIconRef = icon;
        return noErr;
      }
    }
    return GetIconRef(kOnSystemDisk, kSystemIconsCreator, generic, theIconRef);
  });
}

OSErr GetIconRefFromFile(const FSSpec* theFile, IconRef* theIconRef, SInt16* theLabel) {
  if (!theFile || !theIconRef) return paramErr;
  *theIconRef = nullptr;
  // One File Manager call around both steps: the item's folder is asked about once.
  return tb::files::ReadGuarded([&]() -> OSErr {
    FSRef ref;
    OSErr err = FSpMakeFSRef(theFile, &ref);
    if (err != noErr) return err;
    return GetIconRefFromFSRef(&ref, theIconRef, theLabel);
  });
}
