// Carbon Event Manager: events with typed parameters, event targets and their handler chains,
// the keyboard modifier state.
#pragma once

#include <CFBase.h>
#include <DescriptorTypes.h>
#include <MacErrors.h>
#include <MacTypes.h>

// Opens the block that TB_EXTERN_C_END on the last line closes; every declaration of this header
// sits between the two.
TB_EXTERN_C_BEGIN

typedef struct OpaqueEventRef* EventRef;
typedef struct OpaqueEventTargetRef* EventTargetRef;
typedef struct OpaqueEventHandlerRef* EventHandlerRef;
// Handed to each handler as inHandlerCallRef; passing it to CallNextEventHandler with the same
// event hands the event on along the target's handler chain.
typedef struct OpaqueEventHandlerCallRef* EventHandlerCallRef;
typedef struct OpaqueMenuRef* MenuRef;
typedef UInt16 MenuItemIndex;
typedef UInt32 MenuCommand;

typedef OSType EventParamName;
typedef OSType EventParamType;
typedef UInt32 EventAttributes;
// Measured in seconds, as the duration constants below show: 250 ms is 250 *
// kEventDurationMillisecond = 0.25.
typedef double EventTime;
typedef EventTime EventTimeout;
typedef EventTime EventTimerInterval;

// The handler's OSStatus is its result for the event; inUserData is the pointer given as userData
// when the handler was installed.
typedef OSStatus (*EventHandlerProcPtr)(EventHandlerCallRef inHandlerCallRef, EventRef inEvent,
                                        void* inUserData);
// A plain typedef of the proc pointer type, so a function of the EventHandlerProcPtr type also has
// the UPP type.
typedef EventHandlerProcPtr EventHandlerUPP;

// One (class, kind) pair; handler calls take an array of these together with its element count
// numTypes.
typedef struct EventTypeSpec {
  UInt32 eventClass;
  UInt32 eventKind;
} EventTypeSpec;

// commandID holds a four-character code such as kHICommandQuit; the nested menu struct names a
// menu and the index of an item in it.
typedef struct HICommand {
  UInt32 attributes;
  UInt32 commandID;
  struct {
    MenuRef menuRef;
    MenuItemIndex menuItemIndex;
  } menu;
} HICommand;

// Command IDs the toolbox itself knows. The application target's standard handler quits the
// event loop on kHICommandQuit.
enum TB_ENUM_BASE(UInt32) {
  // Each command ID must be four characters, so 'ok  ' is padded with two spaces.
  kHICommandOK = 'ok  ',
  kHICommandCancel = 'not!',
  kHICommandQuit = 'quit',
  kHICommandAbout = 'abou',
  kHICommandClose = 'clos',
};

// Single bits, so they can be ORed: 5 is kHICommandFromMenu | kHICommandFromWindow.
enum { kHICommandFromMenu = 1 << 0, kHICommandFromControl = 1 << 1, kHICommandFromWindow = 1 << 2 };

// Flags for the EventAttributes argument of CreateEvent; 0 sets none.
enum { kEventAttributeNone = 0, kEventAttributeUserEvent = 1 << 0 };

static const EventTime kEventDurationSecond = 1.0;
static const EventTime kEventDurationMillisecond = 1.0e-3;
static const EventTime kEventDurationMicrosecond = 1.0e-6;
static const EventTime kEventDurationNanosecond = 1.0e-9;
static const EventTime kEventDurationMinute = 60.0;
static const EventTime kEventDurationHour = 3600.0;
static const EventTime kEventDurationDay = 86400.0;
// Zero seconds, meaning do not wait at all.
static const EventTime kEventDurationNoWait = 0.0;
// The only negative duration, marking a wait with no limit rather than an interval.
static const EventTime kEventDurationForever = -1.0;

// Event classes.
enum TB_ENUM_BASE(UInt32) {
  // Each class is a four-character code; an event is identified by its class and its kind
  // together.
  kEventClassMouse = 'mous',
  kEventClassKeyboard = 'keyb',
  kEventClassTextInput = 'text',
  kEventClassApplication = 'appl',
  kEventClassAppleEvent = 'eppc',
  kEventClassMenu = 'menu',
  kEventClassWindow = 'wind',
  kEventClassControl = 'cntl',
  kEventClassCommand = 'cmds',
  kEventClassHIObject = 'hiob',
  kEventClassToolbar = 'tbar',
  kEventClassToolbarItem = 'tbit',
};

// Event kinds, by class.
enum TB_ENUM_BASE(UInt32) {
  // Kinds are numbered within their class only. For example, 1 is kEventCommandProcess in
  // kEventClassCommand, kEventMouseDown in kEventClassMouse and kEventControlHit in
  // kEventClassControl, so a kind must always be checked together with its class.
  kEventCommandProcess = 1,
  kEventCommandUpdateStatus = 2,
};
enum TB_ENUM_BASE(UInt32) {
  kEventMenuBeginTracking = 1,
  kEventMenuEndTracking = 2,
  kEventMenuOpening = 4,
  kEventMenuClosed = 5,
  kEventMenuTargetItem = 14,
};
enum TB_ENUM_BASE(UInt32) {
  kEventWindowDrawContent = 2,
  kEventWindowActivated = 5,
  kEventWindowDeactivated = 6,
  kEventWindowBoundsChanged = 27,
  kEventWindowClose = 72,
  kEventWindowClosed = 73,
};
enum TB_ENUM_BASE(UInt32) { kEventControlHit = 1, kEventControlDraw = 4 };
enum TB_ENUM_BASE(UInt32) { kEventMouseDown = 1, kEventMouseUp = 2, kEventMouseMoved = 5 };
enum TB_ENUM_BASE(UInt32) {
  kEventHIObjectConstruct = 1,
  kEventHIObjectInitialize = 2,
  kEventHIObjectDestruct = 3,
};
enum TB_ENUM_BASE(UInt32) {
  kEventToolbarGetDefaultIdentifiers = 1,
  kEventToolbarGetAllowedIdentifiers = 2,
  kEventToolbarCreateItemWithIdentifier = 3,
};
enum TB_ENUM_BASE(UInt32) {
  kEventRawKeyDown = 1,
  kEventRawKeyRepeat = 2,
  kEventRawKeyUp = 3,
  kEventRawKeyModifiersChanged = 4,
};
enum TB_ENUM_BASE(UInt32) { kEventAppActivated = 1, kEventAppDeactivated = 2, kEventAppQuit = 3 };

// Parameter names.
enum TB_ENUM_BASE(EventParamName) {
  // Names and types are separate code spaces. For example, 'menu' is both kEventParamMenuRef here
  // and typeMenuRef below, and 'wind' is both kEventParamWindowRef and typeWindowRef.
  kEventParamDirectObject = '----',
  kEventParamMenuItemIndex = 'item',
  kEventParamMenuCommand = 'mcmd',
  kEventParamMenuRef = 'menu',
  kEventParamKeyModifiers = 'kmod',
  kEventParamKeyCode = 'kcod',
  kEventParamKeyMacCharCodes = 'kchr',
  kEventParamAttributes = 'attr',
  kEventParamWindowRef = 'wind',
  kEventParamControlRef = 'ctrl',
  kEventParamControlPart = 'cprt',
  kEventParamHIObjectInstance = 'hioi',
  kEventParamToolbar = 'tbar',
  kEventParamToolbarItem = 'tbit',
  kEventParamToolbarItemIdentifier = 'tbii',
  kEventParamMutableArray = 'marr',
  kEventParamMouseLocation = 'mloc',
  kEventParamWindowMouseLocation = 'wmou',
};

// Parameter types (the descriptor types shared with Apple events are in desc_types.h).
enum TB_ENUM_BASE(EventParamType) {
  typeHICommand = 'hcmd',
  typeMenuRef = 'menu',
  typeMenuItemIndex = 'midx',
  typeMenuCommand = 'mcmd',
  typeWindowRef = 'wind',
  typeControlRef = 'ctrl',
  typeControlPartCode = 'cprt',
  typeHIObjectRef = 'hiob',
  typeHIToolbarRef = 'tbar',
  typeHIToolbarItemRef = 'tbit',
  typeEventRef = 'evrf',
};

// Keyboard modifiers, as GetCurrentKeyModifiers and kEventParamKeyModifiers report them.
enum TB_ENUM_BASE(UInt32) {
  // The *Bit values are bit positions and the masks are derived from them: cmdKey = 1 << 8 =
  // 0x0100 and controlKey = 1 << 12 = 0x1000. Test a modifier with (modifiers & cmdKey) != 0.
  cmdKeyBit = 8,
  shiftKeyBit = 9,
  alphaLockBit = 10,
  optionKeyBit = 11,
  controlKeyBit = 12,
  cmdKey = 1 << cmdKeyBit,
  shiftKey = 1 << shiftKeyBit,
  alphaLock = 1 << alphaLockBit,
  optionKey = 1 << optionKeyBit,
  controlKey = 1 << controlKeyBit,
};

// Events. `when` 0 stands for now.
OSStatus CreateEvent(CFAllocatorRef allocator, UInt32 eventClass, UInt32 kind, EventTime when,
                     EventAttributes flags, EventRef* outEvent);
EventRef CopyEvent(EventRef event);
EventRef RetainEvent(EventRef event);
void ReleaseEvent(EventRef event);
ItemCount GetEventRetainCount(EventRef event);
UInt32 GetEventClass(EventRef event);
UInt32 GetEventKind(EventRef event);
EventTime GetEventTime(EventRef event);
EventTime GetCurrentEventTime();

// Parameters are stored as raw bytes with their type; reference-counted values (CFStrings,
// menus) are not retained by the event.
OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, UInt32 size,
                           const void* data);
// desiredType is the type the caller asks for and outActualType receives the stored type.
// bufferSize limits how much is written to outData, and outActualSize receives the stored size.
OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType,
                           EventParamType* outActualType, UInt32 bufferSize, UInt32* outActualSize,
                           void* outData);

// Targets and handlers.
EventTargetRef GetApplicationEventTarget();
EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr proc);
void DisposeEventHandlerUPP(EventHandlerUPP upp);
OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, ItemCount numTypes,
                             const EventTypeSpec* list, void* userData, EventHandlerRef* outRef);
OSStatus InstallApplicationEventHandler(EventHandlerUPP handler, ItemCount numTypes,
                                        const EventTypeSpec* list, void* userData,
                                        EventHandlerRef* outRef);
OSStatus RemoveEventHandler(EventHandlerRef handler);
OSStatus AddEventTypesToHandler(EventHandlerRef handler, ItemCount numTypes,
                                const EventTypeSpec* list);
OSStatus RemoveEventTypesFromHandler(EventHandlerRef handler, ItemCount numTypes,
                                     const EventTypeSpec* list);
// Runs the event through the handler chain of `target`, as installed by InstallEventHandler.
OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target);
OSStatus CallNextEventHandler(EventHandlerCallRef callRef, EventRef event);

UInt32 GetCurrentKeyModifiers();

TB_EXTERN_C_END
