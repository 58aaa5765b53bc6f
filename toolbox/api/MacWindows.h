// Window Manager: document windows made from interface files, their order on screen, their
// attributes, event targets and toolbars.
//
// Every window has an event target whose parent is the application target. Its standard
// handler carries out what a window does by itself: the close box sends kEventWindowClose, whose
// standard handling disposes of the window, which then sends kEventWindowClosed; the toolbar
// button sends kEventWindowToolbarSwitchMode, whose standard handling shows or hides the
// toolbar.
#pragma once

#include <CFBase.h>
#include <CFString.h>
#include <CarbonEvents.h>
#include <MacErrors.h>
#include <MacTypes.h>

TB_EXTERN_C_BEGIN

typedef struct OpaqueWindowPtr* WindowRef;
typedef WindowRef WindowPtr;
typedef struct OpaqueHIObjectRef* HIObjectRef;
typedef HIObjectRef HIToolbarRef;
typedef UInt32 WindowAttributes;
typedef UInt32 WindowClass;

enum TB_ENUM_BASE(WindowClass) { kDocumentWindowClass = 6, kMovableModalWindowClass = 4 };

enum TB_ENUM_BASE(WindowAttributes) {
  kWindowNoAttributes = 0,
  kWindowCloseBoxAttribute = 1 << 0,
  kWindowHorizontalZoomAttribute = 1 << 1,
  kWindowVerticalZoomAttribute = 1 << 2,
  kWindowCollapseBoxAttribute = 1 << 3,
  kWindowResizableAttribute = 1 << 4,
  kWindowToolbarButtonAttribute = 1 << 6,
  kWindowStandardHandlerAttribute = 1 << 25,
  kWindowStandardDocumentAttributes = kWindowCloseBoxAttribute | kWindowHorizontalZoomAttribute |
                                      kWindowVerticalZoomAttribute | kWindowCollapseBoxAttribute |
                                      kWindowResizableAttribute,
};

enum TB_ENUM_BASE(UInt32) {
  kEventWindowToolbarSwitchMode = 150,
};

enum TB_ENUM_BASE(OSStatus) { errInvalidWindowRef = -5600, errWindowDoesNotHaveProxy = -5602 };

// Regions of a window, for GetWindowBounds.
typedef UInt16 WindowRegionCode;
enum TB_ENUM_BASE(WindowRegionCode) { kWindowStructureRgn = 32, kWindowContentRgn = 33 };

void ShowWindow(WindowRef window);
void HideWindow(WindowRef window);
Boolean IsWindowVisible(WindowRef window);
// Brings the window to the front (and activates it).
void SelectWindow(WindowRef window);
// Sends kEventWindowClosed, then frees the window, its controls and its toolbar.
void DisposeWindow(WindowRef window);
Boolean IsValidWindowPtr(WindowRef window);

// The frontmost visible window, or nullptr.
WindowRef FrontWindow(void);
WindowRef FrontNonFloatingWindow(void);
// The next visible window behind `window` (nullptr at the back).
WindowRef GetNextWindow(WindowRef window);

OSStatus SetWindowTitleWithCFString(WindowRef window, CFStringRef title);
OSStatus CopyWindowTitleAsCFString(WindowRef window, CFStringRef* outTitle);

OSStatus GetWindowAttributes(WindowRef window, WindowAttributes* outAttributes);
OSStatus ChangeWindowAttributes(WindowRef window, WindowAttributes setTheseAttributes,
                                WindowAttributes clearTheseAttributes);
// In global coordinates.
OSStatus GetWindowBounds(WindowRef window, WindowRegionCode regionCode, Rect* globalBounds);

EventTargetRef GetWindowEventTarget(WindowRef window);

// Toolbars (HIToolbar.h makes them): the window retains the toolbar it is given.
OSStatus SetWindowToolbar(WindowRef window, HIToolbarRef toolbar);
OSStatus GetWindowToolbar(WindowRef window, HIToolbarRef* outToolbar);
OSStatus ShowHideWindowToolbar(WindowRef window, Boolean show, Boolean animate);
Boolean IsWindowToolbarVisible(WindowRef window);

TB_EXTERN_C_END
