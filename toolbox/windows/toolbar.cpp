// HIToolbar: toolbars and their items, both HIObjects (Core Foundation objects with an event
// target), and the delegate protocol through which a toolbar learns its items.
#include <HIToolbar.h>

#include <memory>
#include <unordered_set>

#include "toolbox/cf/object.h"
#include "toolbox/cf/string.h"
#include "toolbox/core/guard.h"
#include "toolbox/events/target.h"
#include "toolbox/windows/toolbar_store.h"

namespace tb::windows {
namespace {
// HIObjects alive now, so that a stale or foreign reference is refused.
std::unordered_set<const void*>& LiveObjects() {
  // A function-local static exists before the first object registers; objects add themselves in
  // their constructor and remove themselves in their destructor.
  static std::unordered_set<const void*> live;
  return live;
}
}  // namespace
}  // namespace tb::windows

// Base of toolbars and items: each registers as live for its lifetime and owns the event target
// that delegate events are sent to and that HIObjectGetEventTarget returns.
struct OpaqueHIObjectRef : tb::cf::Object {
  explicit OpaqueHIObjectRef(CFTypeID type)
      : Object(type), target(tb::events::NewTarget(GetApplicationEventTarget())) {
    tb::windows::LiveObjects().insert(this);
  }
  ~OpaqueHIObjectRef() override {
    tb::windows::LiveObjects().erase(this);
    // Unregistered before its target goes, so a lookup made during disposal already refuses the
    // object.
    tb::events::DisposeTarget(target);
  }
  tb::events::Target* target;
  std::u16string identifier;
  OptionBits attributes = 0;
};

namespace tb::windows {
namespace {

struct ToolbarItem : OpaqueHIObjectRef {
  ToolbarItem() : OpaqueHIObjectRef(tb::cf::kHIToolbarItemTypeID) {}
  ~ToolbarItem() override {
    // Drops the reference acquired in HIToolbarItemSetIconRef.
    if (icon) ReleaseIconRef(icon);
  }
  std::u16string label;
  IconRef icon = nullptr;  // acquired
  MenuCommand command = 0;
};

struct Toolbar : OpaqueHIObjectRef {
  Toolbar() : OpaqueHIObjectRef(tb::cf::kHIToolbarTypeID) {}
  ~Toolbar() override {
    // Each entry is a reference the toolbar got from CreateItem and owns.
    for (HIToolbarItemRef item : items) CFRelease(item);
  }
  // Set before the delegate is asked, so the question is put only once even if a handler asks for
  // the items while it runs.
  bool asked = false;
  std::vector<HIToolbarItemRef> items;  // retained
};

template <typename T>
T* Live(HIObjectRef object, CFTypeID type) {
  // Membership is checked before type() is read, so a stale or foreign pointer is never
  // dereferenced; a live object of the other type also gives null.
  if (!object || !LiveObjects().count(object) || object->type() != type) return nullptr;
  return static_cast<T*>(object);
}

Toolbar* LiveToolbar(HIObjectRef object) {
  return Live<Toolbar>(object, tb::cf::kHIToolbarTypeID);
}

ToolbarItem* LiveItem(HIObjectRef object) {
  return Live<ToolbarItem>(object, tb::cf::kHIToolbarItemTypeID);
}

// Only these three identifiers are standard spacing items; every other identifier, an empty one
// included, is an ordinary item.
ToolbarItemKind KindOf(std::u16string_view identifier) {
  if (identifier == u"com.apple.hitoolbox.toolbar.separator") return ToolbarItemKind::separator;
  if (identifier == u"com.apple.hitoolbox.toolbar.space") return ToolbarItemKind::space;
  if (identifier == u"com.apple.hitoolbox.toolbar.flexiblespace") {
    return ToolbarItemKind::flexibleSpace;
  }
  return ToolbarItemKind::item;
}

// The item for one identifier: the one the delegate made, else the toolbar's own standard item
// (separator and spaces), else none.
HIToolbarItemRef CreateItem(Toolbar& toolbar, CFStringRef identifier) {
  EventRef event = nullptr;
  // If the event cannot be made, even a standard identifier gets no item.
  if (CreateEvent(nullptr, kEventClassToolbar, kEventToolbarCreateItemWithIdentifier, 0,
                  kEventAttributeUserEvent, &event) != noErr) {
    return nullptr;
  }
  CFTypeRef config = nullptr;
  HIToolbarRef self = &toolbar;
  SetEventParameter(event, kEventParamToolbarItemIdentifier, typeCFStringRef, sizeof identifier,
                    &identifier);
  // config stays null, so the delegate is offered no configuration data.
  SetEventParameter(event, kEventParamToolbarItemConfigData, typeCFTypeRef, sizeof config, &config);
  SetEventParameter(event, kEventParamToolbar, typeHIToolbarRef, sizeof self, &self);
  HIToolbarItemRef item = nullptr;
  // The item is read back only when some handler answered noErr.
  if (SendEventToEventTarget(event, toolbar.target) == noErr) {
    GetEventParameter(event, kEventParamToolbarItem, typeHIToolbarItemRef, nullptr, sizeof item,
                      nullptr, &item);
  }
  ReleaseEvent(event);
  // The delegate hands over the reference it made.
  if (item && LiveItem(item)) return item;
  // Ordinary identifiers the delegate did not answer are dropped; only the separator and the
  // spaces are made here.
  if (KindOf(tb::CFStringView(identifier)) == ToolbarItemKind::item) return nullptr;
  item = nullptr;
  // A failed creation leaves item null, and the caller skips the identifier.
  HIToolbarItemCreate(identifier, kHIToolbarItemNoAttributes, &item);
  return item;
}

void AskDelegate(Toolbar& toolbar) {
  toolbar.asked = true;
  // The delegate fills this array with the default identifiers; kCFTypeArrayCallBacks makes the
  // array retain what is added and release it at the CFRelease below.
  CFMutableArrayRef identifiers = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  if (!identifiers) return;
  HIToolbarRef self = &toolbar;
  tb::events::SendNewEvent(
      kEventClassToolbar, kEventToolbarGetDefaultIdentifiers, toolbar.target, [&](EventRef event) {
        SetEventParameter(event, kEventParamMutableArray, typeCFMutableArrayRef, sizeof identifiers,
                          &identifiers);
        SetEventParameter(event, kEventParamToolbar, typeHIToolbarRef, sizeof self, &self);
      });
  // Items are created in the delegate's order; identifiers that yield no item are left out, so
  // later items move up.
  for (CFIndex i = 0; i < CFArrayGetCount(identifiers); ++i) {
    auto identifier = static_cast<CFStringRef>(CFArrayGetValueAtIndex(identifiers, i));
    if (HIToolbarItemRef item = CreateItem(toolbar, identifier)) toolbar.items.push_back(item);
  }
  CFRelease(identifiers);
}

template <typename T>
OSStatus MakeObject(CFStringRef identifier, OptionBits attributes, HIObjectRef* out) {
  // Checked before *out is cleared, so a null out pointer is never written.
  if (!identifier || !out) return paramErr;
  *out = nullptr;
  return tb::Guarded([&]() -> OSStatus {
    auto object = std::make_unique<T>();
    object->identifier = tb::CFStringView(identifier);
    object->attributes = attributes;
    *out = object.release();
    return noErr;
  });
}

}  // namespace

bool IsToolbar(HIObjectRef object) {
  return LiveToolbar(object) != nullptr;
}

std::vector<ToolbarItemView> ToolbarItems(HIToolbarRef toolbarRef) {
  std::vector<ToolbarItemView> views;
  Toolbar* toolbar = LiveToolbar(toolbarRef);
  if (!toolbar) return views;
  // The delegate is asked on first use, not when the toolbar is created.
  if (!toolbar->asked) AskDelegate(*toolbar);
  for (HIToolbarItemRef ref : toolbar->items) {
    ToolbarItem* item = LiveItem(ref);
    // Entries that are no longer live items are skipped.
    if (!item) continue;
    ToolbarItemView view;
    view.kind = KindOf(item->identifier);
    view.identifier = item->identifier;
    view.label = item->label;
    view.icon = item->icon;
    view.command = item->command;
    view.attributes = item->attributes;
    views.push_back(std::move(view));
  }
  return views;
}

}  // namespace tb::windows

using tb::windows::LiveItem;
using tb::windows::LiveToolbar;

OSStatus HIToolbarCreate(CFStringRef identifier, OptionBits attributes, HIToolbarRef* outToolbar) {
  return tb::windows::MakeObject<tb::windows::Toolbar>(identifier, attributes, outToolbar);
}

OSStatus HIToolbarGetAttributes(HIToolbarRef toolbar, OptionBits* outAttributes) {
  if (!LiveToolbar(toolbar) || !outAttributes) return paramErr;
  *outAttributes = toolbar->attributes;
  return noErr;
}

OSStatus HIToolbarCopyItems(HIToolbarRef toolbarRef, CFArrayRef* outItems) {
  auto* toolbar = LiveToolbar(toolbarRef);
  if (!toolbar || !outItems) return paramErr;
  return tb::Guarded([&]() -> OSStatus {
    if (!toolbar->asked) tb::windows::AskDelegate(*toolbar);
    // CFArrayCreate with kCFTypeArrayCallBacks retains each item, so the caller's array holds its
    // own references alongside the toolbar's.
    std::vector<const void*> values(toolbar->items.begin(), toolbar->items.end());
    *outItems = CFArrayCreate(nullptr, values.data(), static_cast<CFIndex>(values.size()),
                              &kCFTypeArrayCallBacks);
    return *outItems ? noErr : memFullErr;
  });
}

OSStatus HIToolbarItemCreate(CFStringRef identifier, OptionBits attributes,
                             HIToolbarItemRef* outItem) {
  return tb::windows::MakeObject<tb::windows::ToolbarItem>(identifier, attributes, outItem);
}

OSStatus HIToolbarItemCopyIdentifier(HIToolbarItemRef item, CFStringRef* outIdentifier) {
  if (!LiveItem(item) || !outIdentifier) return paramErr;
  *outIdentifier = tb::CFStringFromUtf16(item->identifier);
  return *outIdentifier ? noErr : memFullErr;
}

OSStatus HIToolbarItemGetAttributes(HIToolbarItemRef item, OptionBits* outAttributes) {
  if (!LiveItem(item) || !outAttributes) return paramErr;
  *outAttributes = item->attributes;
  return noErr;
}

OSStatus HIToolbarItemSetLabel(HIToolbarItemRef itemRef, CFStringRef label) {
  auto* item = LiveItem(itemRef);
  if (!item) return paramErr;
  return tb::Guarded([&]() -> OSStatus {
    item->label = tb::CFStringView(label);
    return noErr;
  });
}

OSStatus HIToolbarItemCopyLabel(HIToolbarItemRef itemRef, CFStringRef* outLabel) {
  auto* item = LiveItem(itemRef);
  if (!item || !outLabel) return paramErr;
  *outLabel = tb::CFStringFromUtf16(item->label);
  return *outLabel ? noErr : memFullErr;
}

OSStatus HIToolbarItemSetIconRef(HIToolbarItemRef itemRef, IconRef icon) {
  auto* item = LiveItem(itemRef);
  if (!item) return paramErr;
  // The new icon is acquired before the old one is released, so setting the same icon again never
  // drops its count to zero in between.
  if (icon) AcquireIconRef(icon);
  if (item->icon) ReleaseIconRef(item->icon);
  item->icon = icon;
  return noErr;
}

OSStatus HIToolbarItemSetCommandID(HIToolbarItemRef itemRef, MenuCommand command) {
  auto* item = LiveItem(itemRef);
  if (!item) return paramErr;
  item->command = command;
  return noErr;
}

OSStatus HIToolbarItemGetCommandID(HIToolbarItemRef itemRef, MenuCommand* outCommand) {
  auto* item = LiveItem(itemRef);
  if (!item || !outCommand) return paramErr;
  *outCommand = item->command;
  return noErr;
}

EventTargetRef HIObjectGetEventTarget(HIObjectRef object) {
  // Works for any live HIObject, toolbar or item alike; a stale reference gives null.
  if (!object || !tb::windows::LiveObjects().count(object)) return nullptr;
  return object->target;
}
