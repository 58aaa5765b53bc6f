// Display names, item information and the extension-hidden flag.
#include <cstring>

#include <LaunchServices.h>
#include "toolbox/cf/string.h"
#include "toolbox/cf/string_encoding.h"
#include "toolbox/core/guard.h"
#include "toolbox/launch/item_facts.h"

using namespace tb::launch;

namespace {

constexpr LSItemInfoFlags kAppTypeFlags = kLSItemInfoIsNativeApp;
constexpr LSItemInfoFlags kExtensionFlags = kLSItemInfoExtensionIsHidden;

// The flags a request asks for. The basic flags are all but the application-type ones; the
// extension's visibility is among them.
LSItemInfoFlags RequestedFlags(LSRequestedInfo which) {
  // Worked example: kLSRequestBasicFlagsOnly alone gives every bit but kLSItemInfoIsNativeApp.
  // kLSRequestAllFlags adds that bit back, so it gives every bit. kLSRequestExtensionFlagsOnly
  // alone gives just kLSItemInfoExtensionIsHidden. A request with none of these bits gives 0, so
  // LSCopyItemInfoForRef then reports no flags at all.
  LSItemInfoFlags wanted = 0;
  if (which & (kLSRequestBasicFlagsOnly | kLSRequestAllFlags | kLSRequestAppTypeFlags)) {
    wanted |= ~kAppTypeFlags;
  }
  if (which & (kLSRequestAppTypeFlags | kLSRequestAllFlags)) wanted |= kAppTypeFlags;
  if (which & (kLSRequestExtensionFlagsOnly | kLSRequestAllFlags)) wanted |= kExtensionFlags;
  return wanted;
}

}  // namespace

OSStatus LSCopyDisplayNameForRef(const FSRef* inRef, CFStringRef* outDisplayName) {
  if (!inRef || !outDisplayName) return paramErr;
  *outDisplayName = nullptr;
  // *outDisplayName was nulled before this body runs, so each error return inside it leaves the
  // output null.
  return tb::Guarded([&]() -> OSStatus {
    const ItemFacts* facts = nullptr;
    if (OSErr err = ReadFacts(inRef, &facts); err != noErr) return err;
    const ItemFacts& item = *facts;
    // A launcher shows as its application.
    if (!item.applicationName.empty()) {
      *outDisplayName = tb::CFStringFromUtf16(tb::cf::LenientUtf16FromUtf8(item.applicationName));
      // If the launcher's name cannot be made into a CFString, the code falls through and shows
      // the item's own name instead.
      if (*outDisplayName) return noErr;
    }
    std::u16string_view shown = item.name;
    // Worked example: "notes.txt" with the hidden-extension Finder flag shows as "notes", since
    // the + 1 drops the dot as well. Volumes keep their full name, and a name with no extension by
    // ExtensionOf (".profile", "a.") is left whole.
    if (!item.isVolume && (item.finderFlags & kExtensionHidden)) {
      std::u16string_view ext = ExtensionOf(shown);
      if (!ext.empty()) shown.remove_suffix(ext.size() + 1);
    }
    *outDisplayName = tb::CFStringFromUtf16(shown);
    return *outDisplayName ? noErr : memFullErr;
  });
}

OSStatus LSCopyItemInfoForRef(const FSRef* inItemRef, LSRequestedInfo inWhichInfo,
                              LSItemInfoRecord* outItemInfo) {
  if (!inItemRef || !outItemInfo) return paramErr;
  // Zeroed first, so fields the request does not ask for read as 0, and extension stays null
  // unless it is made below.
  std::memset(outItemInfo, 0, sizeof *outItemInfo);
  return tb::Guarded([&]() -> OSStatus {
    const ItemFacts* facts = nullptr;
    if (OSErr err = ReadFacts(inItemRef, &facts); err != noErr) return err;
    const ItemFacts& item = *facts;
    // FlagsOf gives every flag of the item, and RequestedFlags narrows that to the bits the
    // request selects.
    outItemInfo->flags = FlagsOf(item) & RequestedFlags(inWhichInfo);
    if (inWhichInfo & kLSRequestTypeCreator) {
      outItemInfo->filetype = item.type;
      outItemInfo->creator = item.creator;
    }
    // Volumes report no extension here, as the display-name call never strips one from a volume.
    if ((inWhichInfo & kLSRequestExtension) && !item.isVolume) {
      std::u16string_view ext = ExtensionOf(item.name);
      if (!ext.empty()) {
        outItemInfo->extension = tb::CFStringFromUtf16(ext);
        if (!outItemInfo->extension) return memFullErr;
      }
    }
    return noErr;
  });
}

OSStatus LSSetExtensionHiddenForRef(const FSRef* inRef, Boolean inHide) {
  if (!inRef) return paramErr;
  FSCatalogInfo info{};
  OSErr err = FSGetCatalogInfo(inRef, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr);
  if (err != noErr) return err;
  UInt16 flags;
  // Offset 8 holds the Finder flags for files and folders alike, so one copy serves both; memcpy
  // reads the 16 bits without an aligned access.
  std::memcpy(&flags, info.finderInfo + 8, sizeof flags);  // fdFlags and frFlags alike
  UInt16 changed = inHide ? (flags | kExtensionHidden) : (flags & ~kExtensionHidden);
  // When the bit already has the wanted value, the catalog is not written at all.
  if (changed == flags) return noErr;
  std::memcpy(info.finderInfo + 8, &changed, sizeof changed);
  return FSSetCatalogInfo(inRef, kFSCatInfoFinderInfo, &info);
}
