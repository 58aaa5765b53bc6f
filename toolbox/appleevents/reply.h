// The answer event a handler fills in, made alike for events from other processes and for
// those a process sends itself.
#pragma once

#include "toolbox/appleevents/descriptors.h"

namespace tb::ae {

// Makes `reply` an empty answer ('aevt'/'ansr') carrying the event's return and transaction
// IDs, so the sender can match it to its request.
OSErr CreateReply(const AppleEvent* event, AppleEvent* reply);

}  // namespace tb::ae
