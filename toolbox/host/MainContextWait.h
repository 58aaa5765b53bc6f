// For hosts and drivers whose input arrives through GLib's default main context (GTK's events,
// a D-Bus connection): the event loop's idle wait spent there.
#pragma once

#include <functional>

#include <CarbonEventLoop.h>

namespace tb::events {

// Dispatches the default main context's sources until `maxSeconds` have passed (negative: no
// limit), a descriptor of the loop's source (Apple events) is ready, Wake() was called, or `done`
// says so after a dispatch. Nothing wakes the process while nothing happens.
void WaitInMainContext(EventTimeout maxSeconds, const std::function<bool()>& done = {});

// Makes WaitInMainContext the loop's idle wait, for a host that shows nothing itself (a service
// on the session bus without a screen). Replaced by a screen driver's wait when one is set.
void UseMainContextWait();

}  // namespace tb::events
