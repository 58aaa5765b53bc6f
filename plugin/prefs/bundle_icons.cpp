/*
 * Makes the plug-in bundle's resource map current so Get1Resource searches only that map,
 * registers the 'icns' family found there with Icon Services, and closes the map; a map that
 * cannot be opened does nothing.
 */
#include "plugin/prefs/bundle_icons.h"

#include <CFBundleResources.h>
#include <MacMemory.h>
#include "plugin/entry/menu_cycle.h"

void RegisterBundleIcon(SInt16 resourceID, OSType iconType, IconRef* icon) {
  SInt16 bundleFile = CFBundleOpenBundleResourceMap(gPluginBundle);
  if (bundleFile == -1) return;
  UseResFile(bundleFile);

  Handle family = Get1Resource('icns', resourceID);
  if (family) {
    HLock(family);
    RegisterIconRefFromIconFamily(kBundleIconCreator, iconType,
                                  reinterpret_cast<IconFamilyHandle>(family), icon);
    HUnlock(family);
  }
  CFBundleCloseBundleResourceMap(gPluginBundle, bundleFile);
}
