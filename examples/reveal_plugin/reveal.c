/* A contextual-menu plug-in in plain C, built against the toolbox's API alone: an example for
   plug-in authors. It adds one item, "Reveal in Finder", to the contextual menu of one or more
   items; choosing it asks the Finder to show the first of them in its folder.

   The host finds the factory through the bundle's Info.plist (CFPlugInFactories), calls it with
   the contextual-menu type, asks the instance for the contextual-menu interface, then calls
   ExamineContext before each menu, HandleSelection for a choice of one of our items, and
   PostMenuCleanup after the menu. */
#include <stdlib.h>

#include <AEDataModel.h>
#include <AppleEvents.h>
#include <CFPlugIn.h>
#include <ContextualMenuPlugins.h>
#include <Files.h>
#include <MacErrors.h>

/* The factory's UUID, as in Info.plist. */
#define kRevealFactoryID                                                                      \
  (CFUUIDGetConstantUUIDWithBytes(NULL, 0x5B, 0x1C, 0x3E, 0x0A, 0x7D, 0x42, 0x4F, 0x6B, 0x9A, \
                                  0x21, 0x6E, 0x0D, 0x8C, 0x55, 0x31, 0xF4))

enum { kRevealCommand = 1 };

typedef struct RevealInstance {
  ContextualMenuInterfaceStruct* interface; /* first: the host calls through it */
  CFUUIDRef factoryID;
  ULONG refCount;
} RevealInstance;

static ULONG AddRef(void* self) {
  return ++((RevealInstance*)self)->refCount;
}

static ULONG Release(void* self) {
  RevealInstance* instance = (RevealInstance*)self;
  if (--instance->refCount != 0) return instance->refCount;
  CFPlugInRemoveInstanceForFactory(instance->factoryID);
  CFRelease(instance->factoryID);
  free(instance);
  return 0;
}

static HRESULT QueryInterface(void* self, REFIID iid, LPVOID* ppv) {
  CFUUIDRef wanted = CFUUIDCreateFromUUIDBytes(NULL, iid);
  Boolean ours =
      wanted && (CFEqual(wanted, kContextualMenuInterfaceID) || CFEqual(wanted, IUnknownUUID));
  if (wanted) CFRelease(wanted);
  if (!ours) {
    *ppv = NULL;
    return E_NOINTERFACE;
  }
  AddRef(self);
  *ppv = self;
  return S_OK;
}

/* One command pair: a record with the item's name and its command ID. */
static OSStatus ExamineContext(void* self, const AEDesc* context, AEDescList* commandPairs) {
  static const char kTitle[] = "Reveal in Finder";
  long count = 0;
  if (AECountItems(context, &count) != noErr || count < 1) return noErr;
  AERecord pair = {typeNull, NULL};
  OSStatus err = AECreateList(NULL, 0, 1, &pair);
  if (err != noErr) return err;
  SInt32 command = kRevealCommand;
  err = AEPutParamPtr(&pair, keyAEName, typeChar, kTitle, sizeof kTitle - 1);
  if (err == noErr) {
    err =
        AEPutParamPtr(&pair, keyContextualMenuCommandID, typeLongInteger, &command, sizeof command);
  }
  if (err == noErr) err = AEPutDesc(commandPairs, 0, &pair);
  AEDisposeDesc(&pair);
  return err;
}

/* The Finder shows the first clicked item ('misc' 'mvis'), sent without waiting. */
static OSStatus HandleSelection(void* self, AEDesc* context, SInt32 commandID) {
  if (commandID != kRevealCommand) return noErr;
  FSSpec item;
  Size size = 0;
  OSStatus err = AEGetNthPtr(context, 1, typeFSS, NULL, NULL, &item, sizeof item, &size);
  if (err != noErr) return err;
  OSType finder = 'MACS';
  AEAddressDesc target = {typeNull, NULL};
  AppleEvent event = {typeNull, NULL};
  AppleEvent reply = {typeNull, NULL};
  err = AECreateDesc(typeApplSignature, &finder, sizeof finder, &target);
  if (err == noErr) {
    err = AECreateAppleEvent(kAEMiscStandards, kAEMakeObjectsVisible, &target,
                             kAutoGenerateReturnID, kAnyTransactionID, &event);
  }
  if (err == noErr) err = AEPutParamPtr(&event, keyDirectObject, typeFSS, &item, sizeof item);
  if (err == noErr) {
    err = AESend(&event, &reply, kAENoReply, kAENormalPriority, kAEDefaultTimeout, NULL, NULL);
  }
  AEDisposeDesc(&reply);
  AEDisposeDesc(&event);
  AEDisposeDesc(&target);
  return err;
}

static void PostMenuCleanup(void* self) {}

static ContextualMenuInterfaceStruct gInterface = {
    NULL, QueryInterface, AddRef, Release, ExamineContext, HandleSelection, PostMenuCleanup,
};

__attribute__((visibility("default"))) void* RevealPluginFactory(CFAllocatorRef allocator,
                                                                 CFUUIDRef typeID) {
  if (!CFEqual(typeID, kContextualMenuTypeID)) return NULL;
  RevealInstance* instance = (RevealInstance*)calloc(1, sizeof *instance);
  if (!instance) return NULL;
  instance->interface = &gInterface;
  instance->factoryID = (CFUUIDRef)CFRetain(kRevealFactoryID);
  CFPlugInAddInstanceForFactory(instance->factoryID);
  instance->refCount = 1;
  return instance;
}
