#include "toolbox/appleevents/reply.h"

namespace tb::ae {

OSErr CreateReply(const AppleEvent* event, AppleEvent* reply) {
  SInt16 returnID = 0;
  SInt32 transaction = 0;
  AEGetAttributePtr(event, keyReturnIDAttr, typeShortInteger, nullptr, &returnID, sizeof returnID,
                    nullptr);
  AEGetAttributePtr(event, keyTransactionIDAttr, typeSInt32, nullptr, &transaction,
                    sizeof transaction, nullptr);
  return AECreateAppleEvent(kCoreEventClass, kAEAnswer, nullptr, returnID, transaction, reply);
}

}  // namespace tb::ae
