// The tables of Apple event handlers, and running the one an event calls for.
#include <map>
#include <utility>

#include "toolbox/appleevents/send_receive.h"
#include "toolbox/core/guard.h"
#include "toolbox/host/ReadSpan.h"

namespace {

// A handler and the refcon passed back to it on each call.
struct Entry {
  AEEventHandlerUPP handler;
  SRefCon refcon;
};
using Table = std::map<std::pair<AEEventClass, AEEventID>, Entry>;

Table& TableOf(Boolean isSysHandler) {
  // One table for application handlers and one for system handlers, keyed by class and ID and
  // built on first use.
  static Table application, system;
  return isSysHandler ? system : application;
}

const Entry* Lookup(AEEventClass eventClass, AEEventID eventID) {
  // Search order within a table: exact match, then a wildcard ID, then a wildcard class, then both
  // wildcards.
  const std::pair<AEEventClass, AEEventID> keys[] = {{eventClass, eventID},
                                                     {eventClass, typeWildCard},
                                                     {typeWildCard, eventID},
                                                     {typeWildCard, typeWildCard}};
  // Every key is tried in the application table before the system one, so an application wildcard
  // wins over an exact system handler.
  for (Boolean sys : {false, true}) {
    const Table& table = TableOf(sys);
    for (const auto& key : keys) {
      if (auto it = table.find(key); it != table.end()) return &it->second;
    }
  }
  return nullptr;
}

}  // namespace

AEEventHandlerUPP NewAEEventHandlerUPP(AEEventHandlerProcPtr userRoutine) {
  return userRoutine;
}
void DisposeAEEventHandlerUPP(AEEventHandlerUPP) {}

OSErr AEInstallEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID,
                            AEEventHandlerUPP handler, SRefCon handlerRefcon,
                            Boolean isSysHandler) {
  if (!handler) return paramErr;
  OSErr err = tb::Guarded([&]() -> OSErr {
    // Installing over an existing class and ID replaces its handler and refcon.
    TableOf(isSysHandler)[{theAEEventClass, theAEEventID}] = {handler, handlerRefcon};
    return noErr;
  });
  if (err != noErr) return err;
  // Handlers are useless without a way in; a process that cannot listen still handles the
  // events it sends itself.
  tb::ae::StartListening();
  return noErr;
}

OSErr AERemoveEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID,
                           AEEventHandlerUPP handler, Boolean isSysHandler) {
  Table& table = TableOf(isSysHandler);
  auto it = table.find({theAEEventClass, theAEEventID});
  // A null handler removes whatever is installed; otherwise the installed handler must match.
  if (it == table.end() || (handler && it->second.handler != handler)) return errAEHandlerNotFound;
  table.erase(it);
  return noErr;
}

OSErr AEGetEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID,
                        AEEventHandlerUPP* handler, SRefCon* handlerRefcon, Boolean isSysHandler) {
  const Table& table = TableOf(isSysHandler);
  auto it = table.find({theAEEventClass, theAEEventID});
  if (it == table.end()) return errAEHandlerNotFound;
  if (handler) *handler = it->second.handler;
  if (handlerRefcon) *handlerRefcon = it->second.refcon;
  return noErr;
}

namespace tb::ae {

OSErr DispatchAppleEvent(const AppleEvent* event, AppleEvent* reply) {
  if (!event) return paramErr;
  if (event->descriptorType != typeAppleEvent) return errAENotAppleEvent;
  AEEventClass eventClass = 0;
  AEEventID eventID = 0;
  // If an attribute cannot be read, class or ID stays 0, which only matches handlers installed for
  // 0 or for wildcards.
  AEGetAttributePtr(event, keyEventClassAttr, typeType, nullptr, &eventClass, sizeof eventClass,
                    nullptr);
  AEGetAttributePtr(event, keyEventIDAttr, typeType, nullptr, &eventID, sizeof eventID, nullptr);
  const Entry* found = Lookup(eventClass, eventID);
  tb::ReadSpan span;  // an Apple event's handling is a dispatch
  // Copied: the handler may install or remove handlers.
  Entry entry = found ? *found : Entry{nullptr, nullptr};
  OSErr err =
      entry.handler ? entry.handler(event, reply, entry.refcon) : OSErr{errAEEventNotHandled};
  // Writes the error into the reply only when the handler has not put its own keyErrorNumber
  // there.
  if (err != noErr && reply && reply->descriptorType == typeAppleEvent) {
    DescType type;
    Size size;
    if (AESizeOfParam(reply, keyErrorNumber, &type, &size) != noErr) {
      SInt16 number = err;
      AEPutParamPtr(reply, keyErrorNumber, typeShortInteger, &number, sizeof number);
    }
  }
  return err;
}

}  // namespace tb::ae
