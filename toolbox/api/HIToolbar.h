// HIToolbar: a window's row of command items above its content.
//
// A toolbar asks its delegate (handlers on the toolbar's event target) for its items: the
// default and allowed identifiers (kEventToolbarGetDefaultIdentifiers and
// kEventToolbarGetAllowedIdentifiers, with a CFMutableArrayRef to append to as
// kEventParamMutableArray) and each item (kEventToolbarCreateItemWithIdentifier, with
// kEventParamToolbarItemIdentifier and kEventParamToolbarItemConfigData; the delegate puts the
// item it made into kEventParamToolbarItem). The separator and flexible-space identifiers are
// made by the toolbar itself when the delegate does not handle them. A click on an item sends
// its command ID to the window's target as kEventCommandProcess.
#pragma once

#include <CFArray.h>
#include <CFString.h>
#include <CarbonEvents.h>
#include <IconServices.h>
#include <MacWindows.h>

TB_EXTERN_C_BEGIN

typedef HIObjectRef HIToolbarItemRef;
typedef UInt32 OptionBits;

enum TB_ENUM_BASE(OptionBits) {
  kHIToolbarNoAttributes = 0,
  kHIToolbarIsConfigurable = 1 << 0,
  kHIToolbarAutoSavesConfig = 1 << 1,
};

enum TB_ENUM_BASE(OptionBits) {
  kHIToolbarItemNoAttributes = 0,
  kHIToolbarItemAllowDuplicates = 1 << 0,
  kHIToolbarItemCantBeRemoved = 1 << 1,
  kHIToolbarItemAnchoredLeft = 1 << 2,
  kHIToolbarItemIsSeparator = 1 << 3,
  kHIToolbarItemDisabled = 1 << 7,
};

#define kHIToolbarSeparatorIdentifier CFSTR("com.apple.hitoolbox.toolbar.separator")
#define kHIToolbarSpaceIdentifier CFSTR("com.apple.hitoolbox.toolbar.space")
#define kHIToolbarFlexibleSpaceIdentifier CFSTR("com.apple.hitoolbox.toolbar.flexiblespace")

enum TB_ENUM_BASE(EventParamName) { kEventParamToolbarItemConfigData = 'tbid' };

OSStatus HIToolbarCreate(CFStringRef identifier, OptionBits attributes, HIToolbarRef* outToolbar);
OSStatus HIToolbarGetAttributes(HIToolbarRef toolbar, OptionBits* outAttributes);
// The items now shown, in order (a new array, caller releases), asked of the delegate the
// first time.
OSStatus HIToolbarCopyItems(HIToolbarRef toolbar, CFArrayRef* outItems);

OSStatus HIToolbarItemCreate(CFStringRef identifier, OptionBits attributes,
                             HIToolbarItemRef* outItem);
OSStatus HIToolbarItemCopyIdentifier(HIToolbarItemRef item, CFStringRef* outIdentifier);
OSStatus HIToolbarItemGetAttributes(HIToolbarItemRef item, OptionBits* outAttributes);
OSStatus HIToolbarItemSetLabel(HIToolbarItemRef item, CFStringRef label);
OSStatus HIToolbarItemCopyLabel(HIToolbarItemRef item, CFStringRef* outLabel);
// The item acquires the icon; the caller keeps its own reference.
OSStatus HIToolbarItemSetIconRef(HIToolbarItemRef item, IconRef icon);
OSStatus HIToolbarItemSetCommandID(HIToolbarItemRef item, MenuCommand command);
OSStatus HIToolbarItemGetCommandID(HIToolbarItemRef item, MenuCommand* outCommand);

// HIObjects (toolbars and their items) are Core Foundation objects: CFRetain and CFRelease
// keep them; each has an event target.
EventTargetRef HIObjectGetEventTarget(HIObjectRef object);

TB_EXTERN_C_END
