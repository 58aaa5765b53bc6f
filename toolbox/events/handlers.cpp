// Installing and removing handlers, and sending events through a target's handler chain.
#include <algorithm>
#include <unordered_set>

#include "toolbox/core/guard.h"
#include "toolbox/events/handler_registry.h"
#include "toolbox/events/target.h"
#include "toolbox/host/ReadSpan.h"

using tb::events::Target;

namespace {

// Every installed handler, by pointer. RemoveEventHandler and the type calls check it first, so a
// removed or unknown ref gets paramErr before it is used.
std::unordered_set<EventHandlerRef>& Installed() {
  static std::unordered_set<EventHandlerRef> installed;
  return installed;
}

using Chain = std::vector<std::shared_ptr<OpaqueEventHandlerRef>>;

// Newest first: the handler installed last sees the event first.
Chain MatchingHandlers(const Target* target, UInt32 eventClass, UInt32 kind) {
  // Walks the handlers newest first and keeps those that accept the class and kind. For A, B, C
  // installed in order with B not accepting, the chain is C, A.
  Chain chain;
  for (auto it = target->handlers.rbegin(); it != target->handlers.rend(); ++it) {
    if ((*it)->Accepts(eventClass, kind)) chain.push_back(*it);
  }
  return chain;
}

}  // namespace

// Where a running handler stands in its target's chain, for CallNextEventHandler.
struct OpaqueEventHandlerCallRef {
  Target* target;
  const Chain* chain;
  size_t next;            // first handler after the running one
  bool inStandard;        // the running one is the standard handler: nothing follows it
  bool consumed = false;  // CallNextEventHandler already ran the rest of the chain
};

namespace {

// Calls each live handler from `start`. A result other than eventNotHandledErr ends the chain, and
// so does a handler that called CallNextEventHandler, whose result stands either way. The standard
// handler runs only if every handler passes and the target was not disposed meanwhile.
OSStatus RunChain(Target* target, const Chain& chain, size_t start, EventRef event) {
  for (size_t i = start; i < chain.size(); ++i) {
    const auto& handler = chain[i];
    // A handler removed during this dispatch is skipped; the chain's shared_ptr still keeps its
    // record alive.
    if (handler->removed) continue;
    OpaqueEventHandlerCallRef call{target, &chain, i + 1, false};
    OSStatus result = handler->proc(&call, event, handler->userData);
    if (result != eventNotHandledErr || call.consumed) return result;
  }
  if (target->disposed || !target->standardHandler) return eventNotHandledErr;
  OpaqueEventHandlerCallRef call{target, &chain, chain.size(), true};
  return target->standardHandler(&call, event, target->standardUserData);
}

}  // namespace

// Needs an exact class and kind pair. A handler with no types accepts nothing.
bool OpaqueEventHandlerRef::Accepts(UInt32 eventClass, UInt32 kind) const {
  return std::any_of(types.begin(), types.end(), [&](const EventTypeSpec& spec) {
    return spec.eventClass == eventClass && spec.eventKind == kind;
  });
}

namespace tb::events {
void RememberHandler(EventHandlerRef handler) {
  Installed().insert(handler);
}
void ForgetHandler(EventHandlerRef handler) {
  Installed().erase(handler);
}
bool IsInstalledHandler(EventHandlerRef handler) {
  return Installed().count(handler) != 0;
}
}  // namespace tb::events

EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr proc) {
  return proc;
}
void DisposeEventHandlerUPP(EventHandlerUPP) {}

OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, ItemCount numTypes,
                             const EventTypeSpec* list, void* userData, EventHandlerRef* outRef) {
  // A zero numTypes allows a null list, and such a handler accepts nothing until
  // AddEventTypesToHandler.
  if (!target || target->disposed || !handler || (numTypes > 0 && !list)) return paramErr;
  return tb::Guarded([&]() -> OSStatus {
    auto record = std::make_shared<OpaqueEventHandlerRef>();
    record->target = target;
    record->proc = handler;
    record->userData = userData;
    record->types.assign(list, list + numTypes);
    // Pushed before being remembered. If remembering fails, the push is undone, so the target
    // never holds a handler that RemoveEventHandler would refuse.
    target->handlers.push_back(record);
    OSStatus err = tb::Guarded([&]() -> OSStatus {
      tb::events::RememberHandler(record.get());
      return noErr;
    });
    if (err != noErr) {
      target->handlers.pop_back();
      return err;
    }
    // The ref is the raw record pointer; the target's shared_ptr owns the record.
    if (outRef) *outRef = record.get();
    return noErr;
  });
}

OSStatus InstallApplicationEventHandler(EventHandlerUPP handler, ItemCount numTypes,
                                        const EventTypeSpec* list, void* userData,
                                        EventHandlerRef* outRef) {
  return InstallEventHandler(GetApplicationEventTarget(), handler, numTypes, list, userData,
                             outRef);
}

OSStatus RemoveEventHandler(EventHandlerRef handler) {
  // A stale or repeated removal returns paramErr without touching the record.
  if (!tb::events::IsInstalledHandler(handler)) return paramErr;
  tb::events::ForgetHandler(handler);
  // Marked so that a chain already running skips it.
  handler->removed = true;
  auto& handlers = handler->target->handlers;
  // Erasing drops the target's reference; a dispatch in progress keeps its own.
  std::erase_if(handlers, [&](const auto& h) { return h.get() == handler; });
  return noErr;
}

OSStatus AddEventTypesToHandler(EventHandlerRef handler, ItemCount numTypes,
                                const EventTypeSpec* list) {
  if (!tb::events::IsInstalledHandler(handler) || (numTypes > 0 && !list)) return paramErr;
  return tb::Guarded([&]() -> OSStatus {
    // Appended without removing duplicates. A duplicate changes nothing, because
    // RemoveEventTypesFromHandler erases every copy.
    handler->types.insert(handler->types.end(), list, list + numTypes);
    return noErr;
  });
}

OSStatus RemoveEventTypesFromHandler(EventHandlerRef handler, ItemCount numTypes,
                                     const EventTypeSpec* list) {
  if (!tb::events::IsInstalledHandler(handler) || (numTypes > 0 && !list)) return paramErr;
  for (ItemCount i = 0; i < numTypes; ++i) {
    // Each spec removes every matching entry. Specs not present are ignored.
    std::erase_if(handler->types, [&](const EventTypeSpec& spec) {
      return spec.eventClass == list[i].eventClass && spec.eventKind == list[i].eventKind;
    });
  }
  return noErr;
}

OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target) {
  if (!event || !target) return paramErr;
  UInt32 eventClass = GetEventClass(event), kind = GetEventKind(event);
  // The handlers' reads of the disk are one span, whatever loop, driver or host sent the event.
  tb::ReadSpan span;
  // The event and each target are retained for the send, so a handler that releases the event or
  // disposes the target does not free it mid-dispatch.
  RetainEvent(event);
  tb::events::RetainTarget(target);
  OSStatus result = eventNotHandledErr;
  for (Target* current = target; current;) {
    Chain chain;
    result = tb::Guarded([&]() -> OSStatus {
      chain = MatchingHandlers(current, eventClass, kind);
      return noErr;
    });
    // If building the chain fails, that error becomes the result. Since only eventNotHandledErr
    // goes on to the parent, the walk stops there.
    if (result == noErr) result = RunChain(current, chain, 0, event);
    // The parent is retained before the current target is released, because the current target's
    // release may drop the reference that keeps the parent alive.
    Target* next = result == eventNotHandledErr ? current->parent : nullptr;
    tb::events::RetainTarget(next);
    tb::events::ReleaseTarget(current);
    current = next;
  }
  ReleaseEvent(event);
  return result;
}

OSStatus CallNextEventHandler(EventHandlerCallRef callRef, EventRef event) {
  if (!callRef || !event) return paramErr;
  // Inside the standard handler, or once the rest has already run, there is nothing left to call.
  // `consumed` is set before running, so RunChain's loop sees it.
  if (callRef->inStandard || callRef->consumed) return eventNotHandledErr;
  callRef->consumed = true;
  return RunChain(callRef->target, *callRef->chain, callRef->next, event);
}
