// Events: class, kind, time and a table of typed parameters.
#include <chrono>
#include <cstring>
#include <map>
#include <vector>

#include "toolbox/core/guard.h"
#include "toolbox/events/events.h"

// Each event carries its own reference count and a map of parameters keyed by name; every
// parameter keeps its declared type and its own copy of the bytes.
struct OpaqueEventRef {
  struct Parameter {
    EventParamType type;
    std::vector<unsigned char> bytes;
  };
  UInt32 eventClass = 0;
  UInt32 kind = 0;
  EventTime when = 0;
  EventAttributes attributes = 0;
  // The creator holds the first reference, and ReleaseEvent deletes the event when the count
  // reaches zero.
  ItemCount refs = 1;
  std::map<EventParamName, Parameter> parameters;
};

EventTime GetCurrentEventTime() {
  using namespace std::chrono;
  // Seconds as a double on the monotonic steady clock, so it is unaffected by wall-clock changes.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

OSStatus CreateEvent(CFAllocatorRef, UInt32 eventClass, UInt32 kind, EventTime when,
                     EventAttributes flags, EventRef* outEvent) {
  if (!outEvent) return paramErr;
  return tb::Guarded([&]() -> OSStatus {
    auto* event = new OpaqueEventRef;
    event->eventClass = eventClass;
    event->kind = kind;
    // A time of 0 asks for the event to be stamped with the current time.
    event->when = when == 0 ? GetCurrentEventTime() : when;
    event->attributes = flags;
    *outEvent = event;
    return noErr;
  });
}

EventRef CopyEvent(EventRef event) {
  if (!event) return nullptr;
  return tb::GuardedOr<EventRef>(nullptr, [&] {
    // The copy duplicates every parameter's bytes, and its count restarts at 1: copying an event
    // retained three times gives a copy that only the caller owns.
    auto* copy = new OpaqueEventRef(*event);
    copy->refs = 1;
    return copy;
  });
}

EventRef RetainEvent(EventRef event) {
  if (event) ++event->refs;
  return event;
}

void ReleaseEvent(EventRef event) {
  if (event && --event->refs == 0) delete event;
}

ItemCount GetEventRetainCount(EventRef event) {
  return event ? event->refs : 0;
}
UInt32 GetEventClass(EventRef event) {
  return event ? event->eventClass : 0;
}
UInt32 GetEventKind(EventRef event) {
  return event ? event->kind : 0;
}
EventTime GetEventTime(EventRef event) {
  return event ? event->when : 0;
}

OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, UInt32 size,
                           const void* data) {
  // A zero size with null data is accepted and stores an empty parameter.
  if (!event || (size > 0 && !data)) return paramErr;
  auto bytes = static_cast<const unsigned char*>(data);
  return tb::Guarded([&]() -> OSStatus {
    // Setting a name again replaces the earlier value, and the bytes are copied, so the caller's
    // buffer need not outlive the call.
    event->parameters[name] = {type, std::vector<unsigned char>(bytes, bytes + size)};
    return noErr;
  });
}

// Values are handed back only as the type they were stored with: a caller asking for another
// type gets errAECoercionFail rather than bytes it would misread.
OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType,
                           EventParamType* outActualType, UInt32 bufferSize, UInt32* outActualSize,
                           void* outData) {
  if (!event) return paramErr;
  auto found = event->parameters.find(name);
  if (found == event->parameters.end()) return eventParameterNotFoundErr;
  const auto& parameter = found->second;
  if (desiredType != typeWildCard && desiredType != parameter.type) return errAECoercionFail;
  if (outActualType) *outActualType = parameter.type;
  if (outActualSize) *outActualSize = static_cast<UInt32>(parameter.bytes.size());
  if (outData) {
    // The copy is truncated to the buffer: a stored 8-byte value read into a 4-byte buffer copies
    // 4 bytes, while outActualSize still reports 8.
    size_t n = std::min<size_t>(bufferSize, parameter.bytes.size());
    if (n) std::memcpy(outData, parameter.bytes.data(), n);
  }
  return noErr;
}
