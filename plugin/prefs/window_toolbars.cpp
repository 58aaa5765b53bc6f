/*
 * Describes each window's toolbar items in a table and builds HIToolbar items from that table on
 * request. AttachToolbar creates a toolbar, installs a delegate on the toolbar's event target and
 * gives the toolbar to the window. PrefsToolbarHandler and InfoToolbarHandler each pass their own
 * table to ToolbarDelegate. ToolbarDelegate lists every identifier of that table, in table order,
 * as both the default and the allowed set, and creates items by identifier through
 * CreateToolbarItem. Each item made takes its label from the bundle's Localizable strings and its
 * icon from a bundle 'icns' resource, registered under the item's command.
 */
#include "plugin/prefs/window_toolbars.h"

#include <CFArray.h>
#include <CFBundle.h>
#include <HIToolbar.h>

#include "plugin/entry/menu_cycle.h"
#include "plugin/entry/scoped_cf.h"
#include "plugin/prefs/bundle_icons.h"

namespace {

// One toolbar entry; identifier and labelKey are ASCII C strings, turned into CFStrings when
// needed.
struct ToolbarItemSpec {
  const char* identifier;
  OptionBits attributes;
  SInt16 iconID;   // 0 for the toolbar's standard items
  OSType command;  // also the type of the item's registered icon
  const char* labelKey;
};

// Table order is the toolbar's default order; the separator and the flexible space use the
// toolbox's standard identifiers.
const ToolbarItemSpec kPrefsToolbarItems[] = {
    {"com.quobrin.vantorel.default", kHIToolbarItemCantBeRemoved, 132, 'dFUT', "message12"},
    {"com.apple.hitoolbox.toolbar.separator", 0, 0, 0, nullptr},
    {"com.quobrin.vantorel.clear", kHIToolbarItemAnchoredLeft, 133, 'DfUT', "message13"},
    {"com.apple.hitoolbox.toolbar.flexiblespace", 0, 0, 0, nullptr},
    {"com.quobrin.vantorel.web", kHIToolbarItemNoAttributes, 134, 'DFuT', "message14"},
};

// The last item reuses the web icon and label key under a command of its own, so that icon is
// registered again under a different type.
const ToolbarItemSpec kInfoToolbarItems[] = {
    {"com.quobrin.vantorel.open", kHIToolbarItemCantBeRemoved, 135, 'OPT0', "message15"},
    {"com.quobrin.vantorel.reveal", kHIToolbarItemCantBeRemoved, 136, 'oPT0', "message16"},
    {"com.apple.hitoolbox.toolbar.separator", 0, 0, 0, nullptr},
    {"com.quobrin.vantorel.remove", kHIToolbarItemCantBeRemoved, 137, 'OpT0', "message17"},
    {"com.quobrin.vantorel.delete", kHIToolbarItemCantBeRemoved, 138, 'OPt0', "message18"},
    {"com.apple.hitoolbox.toolbar.flexiblespace", 0, 0, 0, nullptr},
    {"com.quobrin.vantorel.optionweb", kHIToolbarItemNoAttributes, 134, 'opT0', "message14"},
};

const EventTypeSpec kToolbarEvents[] = {
    {kEventClassToolbar, kEventToolbarGetDefaultIdentifiers},
    {kEventClassToolbar, kEventToolbarGetAllowedIdentifiers},
    {kEventClassToolbar, kEventToolbarCreateItemWithIdentifier},
};

// The window's item for the identifier, or none when the identifier is not one of its own
// (the separator and flexible space then fall through to the toolbar's standard items).
HIToolbarItemRef CreateToolbarItem(const ToolbarItemSpec* items, size_t count,
                                   CFStringRef identifier) {
  for (size_t i = 0; i < count; ++i) {
    const ToolbarItemSpec& spec = items[i];
    // An iconID of 0 marks a standard item, which is left to the toolbar to create.
    if (spec.iconID == 0) continue;
    ScopedCF<CFStringRef> own(
        CFStringCreateWithCString(nullptr, spec.identifier, kCFStringEncodingASCII));
    // Options of 0 make the comparison exact and case-sensitive.
    if (!own || CFStringCompare(identifier, own.get(), 0) != kCFCompareEqualTo) continue;

    HIToolbarItemRef item = nullptr;
    // A failed creation ends the search with no item, which the delegate reports as not handled.
    if (HIToolbarItemCreate(own.get(), spec.attributes, &item) != noErr) return nullptr;
    IconRef icon = nullptr;
    // If the bundle lacks the picture, icon stays null and the item gets no icon.
    RegisterBundleIcon(spec.iconID, spec.command, &icon);
    ScopedCF<CFStringRef> key(
        CFStringCreateWithCString(nullptr, spec.labelKey, kCFStringEncodingASCII));
    // The key also serves as the fallback value, so an untranslated item shows its key.
    ScopedCF<CFStringRef> label(
        CFBundleCopyLocalizedString(gPluginBundle, key.get(), key.get(), CFSTR("Localizable")));
    HIToolbarItemSetLabel(item, label.get());
    if (icon) HIToolbarItemSetIconRef(item, icon);
    HIToolbarItemSetCommandID(item, spec.command);
    if (icon) ReleaseIconRef(icon);
    return item;
  }
  return nullptr;
}

// Answers the toolbar's three events from the `count` entries of `items`.
OSStatus ToolbarDelegate(EventRef event, const ToolbarItemSpec* items, size_t count) {
  switch (GetEventKind(event)) {
    case kEventToolbarGetDefaultIdentifiers:
    case kEventToolbarGetAllowedIdentifiers: {
      CFMutableArrayRef identifiers = nullptr;
      if (GetEventParameter(event, kEventParamMutableArray, typeCFMutableArrayRef, nullptr,
                            sizeof identifiers, nullptr, &identifiers) != noErr) {
        return eventNotHandledErr;
      }
      // Both questions get the same full list, standard items included.
      for (size_t i = 0; i < count; ++i) {
        ScopedCF<CFStringRef> identifier(
            CFStringCreateWithCString(nullptr, items[i].identifier, kCFStringEncodingASCII));
        if (identifier) CFArrayAppendValue(identifiers, identifier.get());
      }
      return noErr;
    }
    case kEventToolbarCreateItemWithIdentifier: {
      CFStringRef identifier = nullptr;
      CFTypeRef configData = nullptr;
      if (GetEventParameter(event, kEventParamToolbarItemIdentifier, typeCFStringRef, nullptr,
                            sizeof identifier, nullptr, &identifier) != noErr) {
        return eventNotHandledErr;
      }
      GetEventParameter(event, kEventParamToolbarItemConfigData, typeCFTypeRef, nullptr,
                        sizeof configData, nullptr, &configData);
      HIToolbarItemRef item = CreateToolbarItem(items, count, identifier);
      // Identifiers outside the table's own items are not handled here, so the toolbar can make
      // its standard items.
      if (!item) return eventNotHandledErr;
      SetEventParameter(event, kEventParamToolbarItem, typeHIToolbarItemRef, sizeof item, &item);
      return noErr;
    }
    default:
      return eventNotHandledErr;
  }
}

}  // namespace

// If the toolbar cannot be created, the window is left without one.
void AttachToolbar(WindowRef window, EventHandlerProcPtr delegate) {
  HIToolbarRef toolbar = nullptr;
  if (HIToolbarCreate(CFSTR("com.quobrin.vantorel"), kHIToolbarNoAttributes, &toolbar) != noErr) {
    return;
  }
  // The toolbar itself is passed as the handler's user data.
  InstallEventHandler(HIObjectGetEventTarget(toolbar), NewEventHandlerUPP(delegate),
                      sizeof kToolbarEvents / sizeof kToolbarEvents[0], kToolbarEvents, toolbar,
                      nullptr);
  SetWindowToolbar(window, toolbar);
  // Adds the toolbar button attribute and clears none.
  ChangeWindowAttributes(window, kWindowToolbarButtonAttribute, kWindowNoAttributes);
  CFRelease(toolbar);  // the window keeps its own reference
}

// The preferences window's delegate, answering from kPrefsToolbarItems.
OSStatus PrefsToolbarHandler(EventHandlerCallRef, EventRef event, void*) {
  return ToolbarDelegate(event, kPrefsToolbarItems,
                         sizeof kPrefsToolbarItems / sizeof kPrefsToolbarItems[0]);
}

// The item-information window's delegate, answering from kInfoToolbarItems.
OSStatus InfoToolbarHandler(EventHandlerCallRef, EventRef event, void*) {
  return ToolbarDelegate(event, kInfoToolbarItems,
                         sizeof kInfoToolbarItems / sizeof kInfoToolbarItems[0]);
}
