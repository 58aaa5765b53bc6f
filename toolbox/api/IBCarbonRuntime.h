// Interface files: windows and menu bars described in a bundle's resources and made at run
// time.
//
// An interface file "<name>.nib" lives in the bundle's Contents/Resources, in the first
// localization folder (<language>.lproj) that has it, as localized strings are found, or at
// the top of Resources. Its format is the toolbox's own XML, documented in docs/nib-format.md.
#pragma once

#include <CFBundle.h>
#include <CFString.h>
#include <MacErrors.h>
#include <MacWindows.h>
#include <Menus.h>

TB_EXTERN_C_BEGIN

typedef struct OpaqueIBNibRef* IBNibRef;

enum TB_ENUM_BASE(OSStatus) {
  kIBCarbonRuntimeCantFindNibFile = -10960,
  kIBCarbonRuntimeObjectNotOfRequestedType = -10961,
  kIBCarbonRuntimeCantFindObject = -10962,
};

// Reads the interface file "<nibName>.nib" of the bundle: kIBCarbonRuntimeCantFindNibFile when
// there is none, or when it cannot be read as an interface file.
OSStatus CreateNibReferenceWithCFBundle(CFBundleRef bundle, CFStringRef nibName,
                                        IBNibRef* outNibRef);
// The same, in the application's main bundle.
OSStatus CreateNibReference(CFStringRef nibName, IBNibRef* outNibRef);
void DisposeNibReference(IBNibRef nibRef);

// A new window (hidden) with its controls; kIBCarbonRuntimeCantFindObject when the file holds
// no window of that name.
OSStatus CreateWindowFromNib(IBNibRef nibRef, CFStringRef name, WindowRef* outWindow);
// Makes the file's menu bar of that name the application's menu bar.
OSStatus SetMenuBarFromNib(IBNibRef nibRef, CFStringRef name);

TB_EXTERN_C_END
