// The toolbars of the two windows: one routine attaches a toolbar with a delegate, and each
// window's delegate answers the toolbar's questions from that window's table of items.
#pragma once

#include <CarbonEvents.h>
#include <MacWindows.h>

// Creates a toolbar "com.quobrin.vantorel" with `delegate` answering its three events,
// attaches it to the window and gives the window the toolbar button.
void AttachToolbar(WindowRef window, EventHandlerProcPtr delegate);

// The delegates of the preferences and item-information windows (user data: the toolbar).
OSStatus PrefsToolbarHandler(EventHandlerCallRef call, EventRef event, void* toolbar);
OSStatus InfoToolbarHandler(EventHandlerCallRef call, EventRef event, void* toolbar);
