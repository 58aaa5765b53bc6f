/*
 * Supplies the COM-style table the host calls through: interface lookup, reference counting over
 * the instance record, and the menu entry points. The first slot is the reserved field the
 * interface structure begins with, so it stays null.
 */
#include <CFPlugIn.h>
#include <MacErrors.h>
#include <MacMemory.h>
#include "plugin/entry/menu_cycle.h"
#include "plugin/entry/plugin_instance.h"
#include "plugin/entry/scoped_cf.h"

ContextualMenuInterfaceStruct gInterfaceTable = {
    nullptr, QueryInterface, AddRef, Release, ExamineContext, HandleSelection, PostMenuCleanup,
};

HRESULT QueryInterface(void* thisInstance, REFIID iid, LPVOID* ppv) {
  ScopedCF<CFUUIDRef> interfaceID(CFUUIDCreateFromUUIDBytes(nullptr, iid));
  if (!interfaceID) return E_NOINTERFACE;

  // Both interface IDs hand back the same record, counted once more for the caller.
  if (CFEqual(interfaceID.get(), kContextualMenuInterfaceID) ||
      CFEqual(interfaceID.get(), IUnknownUUID)) {
    AddRef(thisInstance);
    *ppv = thisInstance;
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG AddRef(void* thisInstance) {
  auto* instance = static_cast<PluginInstance*>(thisInstance);
  return ++instance->refCount;
}

ULONG Release(void* thisInstance) {
  auto* instance = static_cast<PluginInstance*>(thisInstance);
  // The last release unregisters the instance from its factory, drops the retained factory ID and
  // frees the record the factory allocated.
  if (--instance->refCount != 0) return instance->refCount;
  if (instance->factoryID) {
    CFPlugInRemoveInstanceForFactory(instance->factoryID);
    CFRelease(instance->factoryID);
  }
  DisposePtr(reinterpret_cast<Ptr>(instance));
  return 0;
}

// Every visible item is carried out by the menu event handler; the host only ever sends the
// hidden placeholder command here.
OSStatus HandleSelection(void* thisInstance, AEDesc* inContext, SInt32 inCommandID) {
  return noErr;
}
