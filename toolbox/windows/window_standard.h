// What a window does by itself when its own handlers leave an event: the close box closes it,
// the toolbar button shows or hides its toolbar.
#pragma once

#include <CarbonEvents.h>

namespace tb::windows {

OSStatus StandardWindowHandler(EventHandlerCallRef call, EventRef event, void* userData);

}  // namespace tb::windows
