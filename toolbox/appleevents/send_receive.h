// Apple Event Manager inside the toolbox: sending and receiving, and the dispatch it shares.
#pragma once

#include <AppleEvents.h>

#include "toolbox/host/HostProcesses.h"

namespace tb::ae {

// Runs the handler for the event's class and ID; errAEEventNotHandled when none matches. A
// failing handler's error is put in the reply's keyErrorNumber unless it set one itself.
OSErr DispatchAppleEvent(const AppleEvent* event, AppleEvent* reply);

}  // namespace tb::ae
