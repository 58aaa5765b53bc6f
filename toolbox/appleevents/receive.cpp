#include "toolbox/appleevents/receive.h"

#include <AppleEvents.h>

#include "toolbox/appleevents/frames.h"
#include "toolbox/appleevents/item_hints.h"
#include "toolbox/appleevents/reply.h"
#include "toolbox/appleevents/send_receive.h"
#include "toolbox/processes/registry.h"

namespace tb::ae {
namespace {

bool WantsReply(const AppleEvent& event) {
  Boolean wanted = false;
  AEGetAttributePtr(&event, keyReplyRequestedAttr, typeBoolean, nullptr, &wanted, sizeof wanted,
                    nullptr);
  return wanted;
}

}  // namespace

void SetSender(AppleEvent* event, pid_t peer) {
  ProcessSerialNumber psn = processes::PsnOfPid(peer);
  AEPutAttributePtr(event, keyOriginalAddressAttr, typeProcessSerialNumber, &psn, sizeof psn);
  SInt32 pid = peer;
  AEPutAttributePtr(event, keySenderPIDAttr, typeSInt32, &pid, sizeof pid);
}

bool CarryOut(std::span<const uint8_t> body, pid_t peer, std::vector<uint8_t>* reply) {
  reply->clear();
  AppleEvent event;
  if (DecodeEvent(body, &event) != noErr) return false;
  SetSender(&event, peer);
  ApplyItemHints(&event);
  AppleEvent answer{typeNull, nullptr};
  bool wantsReply = WantsReply(event) && CreateReply(&event, &answer) == noErr;
  DispatchAppleEvent(&event, wantsReply ? &answer : nullptr);
  if (wantsReply) *reply = EncodeMessage(answer);
  AEDisposeDesc(&answer);
  AEDisposeDesc(&event);
  return true;
}

}  // namespace tb::ae
