/*
 * Sends requests to the Finder as Apple events without waiting for replies: some address the
 * running Finder process found by scanning the process list, the rest address the Finder's
 * signature. Every request builds its event through Send, which lets a callback add the parameters
 * before sending and disposes each descriptor afterwards. Requests that open items bring the
 * target process to the front before sending.
 */
#include "finder/finder_requests.h"

#include <MacErrors.h>
#include <Processes.h>

namespace {

// At 60 ticks a second, 600 ticks is ten seconds.
constexpr SInt32 kFinderTimeout = 600;  // ticks

// Builds the event for a target address, lets `fill` add its parameters, sends it without
// waiting, and releases everything.
template <typename Fill>
void Send(const AEAddressDesc& target, AEEventClass eventClass, AEEventID eventID, SInt32 timeout,
          Fill fill) {
  // The event starts as typeNull so the dispose at the end runs on every path, whether creation
  // succeeded or not.
  AppleEvent event = {typeNull, nullptr};
  if (AECreateAppleEvent(eventClass, eventID, &target, kAutoGenerateReturnID, kAnyTransactionID,
                         &event) == noErr) {
    fill(event);
    AppleEvent reply = {typeNull, nullptr};
    // With kAENoReply the call does not wait for the target to handle the event; the reply is
    // still disposed.
    AESend(&event, &reply, kAENoReply, kAEHighPriority, timeout, nullptr, nullptr);
    AEDisposeDesc(&reply);
  }
  AEDisposeDesc(&event);
}

template <typename Fill>
void SendToProcess(const ProcessSerialNumber& process, AEEventClass eventClass, AEEventID eventID,
                   SInt32 timeout, Fill fill) {
  AEAddressDesc target = {typeNull, nullptr};
  AECreateDesc(typeProcessSerialNumber, &process, sizeof process, &target);
  Send(target, eventClass, eventID, timeout, fill);
  AEDisposeDesc(&target);
}

template <typename Fill>
void SendToFinderSignature(AEEventClass eventClass, AEEventID eventID, SInt32 timeout, Fill fill) {
  OSType signature = kFinderSignature;
  AEAddressDesc target = {typeNull, nullptr};
  AECreateDesc(typeApplSignature, &signature, sizeof signature, &target);
  Send(target, eventClass, eventID, timeout, fill);
  AEDisposeDesc(&target);
}

// A null item adds no parameter, so the event goes out without that key.
void PutItem(AppleEvent& event, AEKeyword key, const FSSpec* item) {
  if (item) AEPutParamPtr(&event, key, typeFSS, item, sizeof *item);
}

}  // namespace

// Walks processes from kNoProcess with GetNextProcess and takes the first whose type and signature
// are both the Finder's; processInfoLength has to be set before GetProcessInformation.
Boolean FindFinderProcess(ProcessSerialNumber* finder) {
  ProcessSerialNumber psn = {0, kNoProcess};
  while (GetNextProcess(&psn) == noErr) {
    ProcessInfoRec info = {};
    info.processInfoLength = sizeof info;
    if (GetProcessInformation(&psn, &info) == noErr && info.processType == kFinderType &&
        info.processSignature == kFinderSignature) {
      *finder = psn;
      return true;
    }
  }
  return false;
}

void OpenWithFinder(const FSSpec* item) {
  ProcessSerialNumber finder;
  if (!FindFinderProcess(&finder)) return;  // no Finder: the request goes nowhere
  SetFrontProcess(&finder);
  SendToProcess(finder, kCoreEventClass, kAEOpenDocuments, kFinderTimeout,
                [&](AppleEvent& event) { PutItem(event, keyDirectObject, item); });
}

// Addressed by signature, not by a found process, and with the default timeout instead of
// kFinderTimeout.
void SendFinderEvent(AEEventClass eventClass, AEEventID eventID, const FSSpec* item) {
  SendToFinderSignature(eventClass, eventID, kAEDefaultTimeout,
                        [&](AppleEvent& event) { PutItem(event, keyDirectObject, item); });
}

// With a process, the item goes straight to it as an open-documents event; otherwise the Finder
// gets the item with the application under keyAEUsing, or, with no item, the application itself to
// open.
void OpenItemUsing(const FSSpec* application, const FSSpec* item,
                   const ProcessSerialNumber* process) {
  if (process) {
    SetFrontProcess(process);
    SendToProcess(*process, kCoreEventClass, kAEOpenDocuments, kFinderTimeout,
                  [&](AppleEvent& event) { PutItem(event, keyDirectObject, item); });
    return;
  }
  ProcessSerialNumber finder;
  if (!FindFinderProcess(&finder)) return;
  SendToProcess(finder, kCoreEventClass, kAEOpenDocuments, kFinderTimeout, [&](AppleEvent& event) {
    if (item) {
      PutItem(event, keyDirectObject, item);
      if (application) PutItem(event, keyAEUsing, application);
    } else if (application) {
      PutItem(event, keyDirectObject, application);
    }
  });
}

// AEPutParamDesc copies items into the event, so the caller keeps ownership of its list.
void DeleteWithFinder(const AEDescList* items) {
  SendToFinderSignature(kAECoreSuite, kAEDelete, kFinderTimeout,
                        [&](AppleEvent& event) { AEPutParamDesc(&event, keyDirectObject, items); });
}

// keyAEInsertHere is left out when destination is null.
void CopyWithFinder(const AEDescList* items, const FSSpec* destination) {
  SendToFinderSignature(kAECoreSuite, kAEClone, kFinderTimeout, [&](AppleEvent& event) {
    AEPutParamDesc(&event, keyDirectObject, items);
    PutItem(event, keyAEInsertHere, destination);
  });
}

// places goes as the direct object of the Finder suite's put-away event.
void PutAwayWithFinder(const AEDescList* places) {
  SendToFinderSignature(kAEFinderSuite, kAEPutAway, kFinderTimeout, [&](AppleEvent& event) {
    AEPutParamDesc(&event, keyDirectObject, places);
  });
}
