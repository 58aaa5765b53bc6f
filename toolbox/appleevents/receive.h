// Carrying out one event that came from another process: the step the listener takes for each
// whole message, kept apart so that a fuzz target can take it on hostile bytes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <vector>

#include "toolbox/appleevents/descriptors.h"

namespace tb::ae {

// Marks the event with the process that sent it, as its handler reads it.
void SetSender(AppleEvent* event, pid_t peer);

// Decodes a message body, marks its sender, notes its item hints and runs its handler. When the
// sender waits for an answer, `reply` receives the reply's whole message. False for a body that
// is not an event: the connection it came on can no longer be trusted.
bool CarryOut(std::span<const uint8_t> body, pid_t peer, std::vector<uint8_t>* reply);

}  // namespace tb::ae
