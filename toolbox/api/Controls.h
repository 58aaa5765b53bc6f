// Control Manager: the controls of a window (buttons, check boxes, radio buttons, static and
// edit text, icons, pictures, pop-up buttons), found by ControlID, with values, data by tag,
// states and commands.
//
// A click on a control (DriverInput.h) changes what the control changes by itself (a check box
// toggles, a radio button turns on and its group's others off), then sends kEventControlHit to
// the control and, for a control with a command ID, kEventCommandProcess to the window's target.
#pragma once

#include <CFString.h>
#include <IconServices.h>
#include <MacWindows.h>
#include <Menus.h>

TB_EXTERN_C_BEGIN

typedef struct OpaqueControlRef* ControlRef;
typedef ControlRef ControlHandle;
typedef SInt16 ControlPartCode;
typedef UInt32 ControlKind;
typedef ResType ControlDataTag;
typedef UInt16 EventModifiers;
typedef SInt16 ControlContentType;
typedef Handle PicHandle;

typedef struct ControlID {
  OSType signature;
  SInt32 id;
} ControlID;

// The control kinds an interface file and the creation calls make.
enum TB_ENUM_BASE(ControlKind) {
  kControlKindPushButton = 'push',
  kControlKindCheckBox = 'cbox',
  kControlKindRadioButton = 'rdio',
  kControlKindRadioGroup = 'rgrp',
  kControlKindStaticText = 'stxt',
  kControlKindEditText = 'etxt',
  kControlKindIcon = 'icon',
  kControlKindPicture = 'pict',
  kControlKindPopupButton = 'popb',
  kControlKindGroupBox = 'grpb',
  kControlKindSeparator = 'sepa',
};

enum TB_ENUM_BASE(ControlPartCode) {
  kControlNoPart = 0,
  kControlEntireControl = 0,
  kControlButtonPart = 10,
  kControlCheckBoxPart = 11,
  kControlRadioButtonPart = 12,
  kControlEditTextPart = 5,
  kControlMenuPart = 2,
};

// Data tags of SetControlData and GetControlData.
enum TB_ENUM_BASE(ControlDataTag) {
  kControlStaticTextTextTag = 'text',      // bytes, in the application's text encoding
  kControlStaticTextCFStringTag = 'cfst',  // a CFStringRef (set: copied; get: a new reference)
  kControlEditTextTextTag = 'text',
  kControlEditTextCFStringTag = 'cfst',
  kControlEditTextKeyFilterTag = 'fltr',   // a ControlKeyFilterUPP
  kControlIconContentTag = 'cont',         // a ControlButtonContentInfo
  kControlPictureHandleTag = 'pich',       // a PicHandle (the control keeps a copy)
  kControlPopupButtonMenuRefTag = 'mhan',  // a MenuRef (the control retains it)
  kControlContentTag = 'cont',
};

enum TB_ENUM_BASE(ControlContentType) {
  kControlNoContent = 0,
  kControlContentPictHandle = 128,
  kControlContentIconRef = 132,
};

#pragma pack(push, 2)
typedef struct ControlButtonContentInfo {
  ControlContentType contentType;
  union {
    IconRef iconRef;
    PicHandle picture;
  } u;
} ControlButtonContentInfo;
#pragma pack(pop)
typedef ControlButtonContentInfo* ControlButtonContentInfoPtr;
typedef ControlButtonContentInfo ControlImageContentInfo;

// Key filters of edit fields: called for each key before the field takes it.
typedef SInt16 ControlKeyFilterResult;
enum TB_ENUM_BASE(ControlKeyFilterResult) {
  kControlKeyFilterBlockKey = 0,
  kControlKeyFilterPassKey = 1
};
typedef ControlKeyFilterResult (*ControlKeyFilterProcPtr)(ControlRef theControl, SInt16* keyCode,
                                                          SInt16* charCode,
                                                          EventModifiers* modifiers);
typedef ControlKeyFilterProcPtr ControlKeyFilterUPP;
ControlKeyFilterUPP NewControlKeyFilterUPP(ControlKeyFilterProcPtr proc);
void DisposeControlKeyFilterUPP(ControlKeyFilterUPP upp);

enum TB_ENUM_BASE(OSStatus) {
  errUnknownControl = -30584,
  errDataNotSupported = -30583,
  errControlPropertyNotFound = -30596,
  errItemNotControl = -30559,
  controlHandleInvalidErr = -30599,
};

OSStatus GetControlByID(WindowRef window, const ControlID* id, ControlRef* outControl);
OSStatus GetControlID(ControlRef control, ControlID* outID);
WindowRef GetControlOwner(ControlRef control);
OSStatus GetControlKind(ControlRef control, ControlKind* outKind);

SInt16 GetControlValue(ControlRef control);
void SetControlValue(ControlRef control, SInt16 value);
SInt32 GetControl32BitValue(ControlRef control);
void SetControl32BitValue(ControlRef control, SInt32 value);
SInt32 GetControl32BitMinimum(ControlRef control);
void SetControl32BitMinimum(ControlRef control, SInt32 minimum);
SInt32 GetControl32BitMaximum(ControlRef control);
void SetControl32BitMaximum(ControlRef control, SInt32 maximum);

// `part` is ignored (whole-control data); errDataNotSupported for a tag the kind lacks.
OSErr SetControlData(ControlRef control, ControlPartCode part, ControlDataTag tag, Size size,
                     const void* data);
// Copies at most `bufferSize` bytes; `actualSize` (may be null) receives the whole size.
OSErr GetControlData(ControlRef control, ControlPartCode part, ControlDataTag tag, Size bufferSize,
                     void* buffer, Size* actualSize);
OSErr GetControlDataSize(ControlRef control, ControlPartCode part, ControlDataTag tag,
                         Size* outMaxSize);

void SetControlTitleWithCFString(ControlRef control, CFStringRef title);
OSStatus CopyControlTitleAsCFString(ControlRef control, CFStringRef* outTitle);

OSErr ActivateControl(ControlRef control);
OSErr DeactivateControl(ControlRef control);
Boolean IsControlActive(ControlRef control);
OSStatus EnableControl(ControlRef control);
OSStatus DisableControl(ControlRef control);
Boolean IsControlEnabled(ControlRef control);
void ShowControl(ControlRef control);
void HideControl(ControlRef control);
Boolean IsControlVisible(ControlRef control);

OSStatus SetControlCommandID(ControlRef control, UInt32 commandID);
OSStatus GetControlCommandID(ControlRef control, UInt32* outCommandID);
// In the window's local coordinates.
Rect* GetControlBounds(ControlRef control, Rect* bounds);
void SetControlBounds(ControlRef control, const Rect* bounds);
// Tells the screen driver the control changed; drawing itself is the driver's.
void Draw1Control(ControlRef control);
void DisposeControl(ControlRef control);
EventTargetRef GetControlEventTarget(ControlRef control);

// Keyboard focus: the edit field that takes typed keys.
OSStatus SetKeyboardFocus(WindowRef window, ControlRef control, ControlPartCode part);
OSStatus GetKeyboardFocus(WindowRef window, ControlRef* outControl);
OSStatus ClearKeyboardFocus(WindowRef window);

// Pop-up buttons: the menu they show (also through kControlPopupButtonMenuRefTag).
void SetControlPopupMenuHandle(ControlRef control, MenuRef menu);
MenuRef GetControlPopupMenuHandle(ControlRef control);

// Icon and picture controls made in code, at `bounds` in the window's local coordinates.
OSStatus CreateIconControl(WindowRef window, const Rect* bounds,
                           const ControlButtonContentInfo* icon, Boolean dontTrack,
                           ControlRef* outControl);
OSStatus CreatePictureControl(WindowRef window, const Rect* bounds,
                              const ControlButtonContentInfo* content, Boolean dontTrack,
                              ControlRef* outControl);

// Theme cursors the windows set as the pointer moves.
typedef UInt32 ThemeCursor;
enum TB_ENUM_BASE(ThemeCursor) { kThemeArrowCursor = 0, kThemeIBeamCursor = 4 };
OSStatus SetThemeCursor(ThemeCursor cursor);

TB_EXTERN_C_END
