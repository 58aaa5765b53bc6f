/*
 * Makes the instance when the host asks for the contextual-menu type. The instance is a zeroed
 * record that points at the shared interface table, starts with one reference and stays registered
 * with its factory until Release removes it.
 */
#include <CFPlugIn.h>
#include <CFString.h>
#include <MacMemory.h>
#include "plugin/entry/plugin_instance.h"

void* AbstractCMPluginFactory(CFAllocatorRef allocator, CFUUIDRef typeID) {
  if (!CFEqual(typeID, kContextualMenuTypeID)) return nullptr;

  auto* instance = reinterpret_cast<PluginInstance*>(NewPtrClear(sizeof(PluginInstance)));
  if (!instance) return nullptr;  // the host takes NULL as "nothing made"

  instance->interfaceTable = &gInterfaceTable;
  instance->factoryID = static_cast<CFUUIDRef>(CFRetain(kVantorelFactoryID));
  CFPlugInAddInstanceForFactory(instance->factoryID);
  instance->refCount = 1;
  instance->bundle = CFBundleGetBundleWithIdentifier(CFSTR("com.quobrin.vantorel"));
  return instance;
}
