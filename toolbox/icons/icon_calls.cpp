// The Icon Services calls over the registry.
#include <algorithm>

#include "toolbox/core/guard.h"
#include "toolbox/core/memory.h"
#include "toolbox/icons/icon_family.h"
#include "toolbox/icons/icon_registry.h"
#include "toolbox/icons/icons.h"

using namespace tb::icons;

namespace {

// The registered icon, else the built-in system icon, registered on first use.
IconRef Find(OSType creator, OSType type) {
  // A registration wins even for kSystemIconsCreator, so it can replace a built-in icon; other
  // creators have no built-in fallback.
  if (IconRef icon = Registered(creator, type)) return icon;
  if (creator != kSystemIconsCreator) return nullptr;
  std::span<const uint8_t> family = SystemIconFamily(type);
  if (family.empty()) return nullptr;
  IconRef icon = NewIcon(family);
  if (!icon) return nullptr;
  // The lambda returns true only once Register has returned; false, GuardedOr's fallback, stands
  // for a registration that did not complete.
  bool registered = tb::GuardedOr(false, [&] {
    Register(creator, type, icon);
    return true;
  });
  // NewIcon's reference goes here: registered, the registry's reference keeps the count at 1 and
  // Find hands the icon out unretained; unregistered, the count reaches 0 and the icon is freed.
  Release(icon);  // the registry's reference remains
  return registered ? icon : nullptr;
}

}  // namespace

namespace tb::icons {

bool Lookup(OSType creator, OSType type, IconRef* out) {
  IconRef icon = Find(creator, type);
  if (out) *out = icon;
  return icon != nullptr;
}

}  // namespace tb::icons

// Unlike Find, NewIcon's reference is kept for the caller, so a newly registered icon has a count
// of 2: the registry's and the one in *theIconRef.
OSErr RegisterIconRefFromIconFamily(OSType creator, OSType iconType, IconFamilyHandle iconFamily,
                                    IconRef* theIconRef) {
  if (!theIconRef) return paramErr;
  *theIconRef = nullptr;
  if (!iconFamily) return paramErr;
  if (!*iconFamily) return noIconDataAvailableErr;  // an emptied handle
  Size size = GetHandleSize(iconFamily);
  if (size <= 0) return noIconDataAvailableErr;
  return tb::Guarded([&]() -> OSErr {
    auto family =
        SoundFamily({reinterpret_cast<const uint8_t*>(*iconFamily), static_cast<size_t>(size)});
    if (!family) return noIconDataAvailableErr;
    IconRef icon = NewIcon(*family);
    if (!icon) return memFullErr;
    OSErr err = tb::Guarded([&]() -> OSErr {
      Register(creator, iconType, icon);
      return noErr;
    });
    // Only NewIcon's reference exists at this point, so one Release frees the icon.
    if (err != noErr) {
      Release(icon);
      return err;
    }
    *theIconRef = icon;
    return noErr;
  });
}

OSErr GetIconRef(SInt16 vRefNum, OSType creator, OSType iconType, IconRef* theIconRef) {
  if (!theIconRef) return paramErr;
  *theIconRef = nullptr;
  IconRef icon = Find(creator, iconType);
  if (!icon) return noSuchIconErr;
  // Find's pointer is borrowed; this gives the caller a reference of its own, returned through
  // ReleaseIconRef.
  Retain(icon);
  *theIconRef = icon;
  return noErr;
}

OSErr AcquireIconRef(IconRef theIconRef) {
  // Retain and Release dereference without checking, hence the IsLive test first.
  if (!IsLive(theIconRef)) return invalidIconRefErr;
  Retain(theIconRef);
  return noErr;
}

OSErr ReleaseIconRef(IconRef theIconRef) {
  if (!IsLive(theIconRef)) return invalidIconRefErr;
  Release(theIconRef);
  return noErr;
}

OSErr GetIconRefOwners(IconRef theIconRef, UInt16* owners) {
  if (!owners) return paramErr;
  if (!IsLive(theIconRef)) return invalidIconRefErr;
  *owners = static_cast<UInt16>(std::min<uint32_t>(Owners(theIconRef), 0xFFFF));
  return noErr;
}

Boolean IsValidIconRef(IconRef theIconRef) {
  return IsLive(theIconRef);
}

OSErr UnregisterIconRef(OSType creator, OSType iconType) {
  // Drops only the registry's reference; an icon a caller still holds stays live.
  return Unregister(creator, iconType) ? noErr : noSuchIconErr;
}
