// The application event loop and its timers. Screen drivers feed the loop through the calls of
// DriverInput.h.
#pragma once

#include <CarbonEvents.h>

TB_EXTERN_C_BEGIN

typedef struct OpaqueEventLoopRef* EventLoopRef;
typedef struct OpaqueEventLoopTimerRef* EventLoopTimerRef;
typedef void (*EventLoopTimerProcPtr)(EventLoopTimerRef inTimer, void* inUserData);
typedef EventLoopTimerProcPtr EventLoopTimerUPP;

EventLoopRef GetMainEventLoop();
EventLoopRef GetCurrentEventLoop();

EventLoopTimerUPP NewEventLoopTimerUPP(EventLoopTimerProcPtr proc);
void DisposeEventLoopTimerUPP(EventLoopTimerUPP upp);
// Fires first after `fireDelay` seconds, then every `interval` seconds (0: once).
OSStatus InstallEventLoopTimer(EventLoopRef loop, EventTimerInterval fireDelay,
                               EventTimerInterval interval, EventLoopTimerUPP proc, void* userData,
                               EventLoopTimerRef* outTimer);
OSStatus RemoveEventLoopTimer(EventLoopTimerRef timer);
OSStatus SetEventLoopTimerNextFireTime(EventLoopTimerRef timer, EventTimerInterval nextFire);

// Runs until QuitApplicationEventLoop is called (from a handler or a timer).
void RunApplicationEventLoop();
void QuitApplicationEventLoop();

TB_EXTERN_C_END
