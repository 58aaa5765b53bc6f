// For screen drivers (and tests standing in for one): the user's input, fed back to the
// toolbox. A driver never changes toolbox state directly; it points, chooses, clicks and types
// through these calls, and the toolbox sends the Carbon events a real user's actions would.
#pragma once

#include <poll.h>

#include <CarbonEventLoop.h>
#include <CarbonEvents.h>
#include <Menus.h>

#include <functional>
#include <vector>

namespace tb::events {

// The modifier keys held down from now on (cmdKey, shiftKey, alphaLock, optionKey,
// controlKey), as kEventParamKeyModifiers and GetCurrentKeyModifiers report them.
void SetCurrentKeyModifiers(UInt32 modifiers);

// Queues the event (retaining it) for delivery to `target` on the loop's next turn.
void PostEvent(EventRef event, EventTargetRef target);

// One turn of the loop: delivers the queued events and fires the due timers; when there is
// nothing to do, waits up to `timeoutSeconds` (kEventDurationForever: until something happens)
// for the next timer or for the driver's input. Returns false once the loop was told to quit.
bool RunLoopOnce(EventTimeout timeoutSeconds);

// The driver's wait: called with the longest time it may block (negative: no limit), it returns
// after that time or as soon as it has posted events. Without one the loop sleeps.
using IdleWait = std::function<void(EventTimeout maxSeconds)>;
void SetIdleWait(IdleWait wait);

// Work that arrives outside the queue (Apple events from other processes). The loop calls it
// every turn: with the time it may wait for work when the loop would otherwise sleep, else with
// 0. With a driver's idle wait in place the driver waits instead, for short turns, so both are
// served.
using LoopSource = std::function<void(EventTimeout maxSeconds)>;
void SetLoopSource(LoopSource source);

// What the loop source waits on, so that a driver's wait can wake for it as well instead of
// giving it short turns: its descriptors (poll events) and the longest the loop may wait before
// the source needs a turn anyway (negative: no limit).
struct SourceWait {
  std::vector<pollfd> fds;
  EventTimeout longest = -1;
};
using LoopSourceWait = std::function<SourceWait()>;
void SetLoopSourceWait(LoopSourceWait wait);
// For a driver's wait: what the source waits on now (nothing without a source).
SourceWait CurrentSourceWait();

// Work queued from inside a driver's wait (an event posted, an Apple event to this process)
// ends the wait: the driver sets how (nothing while it does not wait).
void SetWaker(std::function<void()> waker);
void Wake();

// Whether QuitApplicationEventLoop was called since the loop last started.
bool QuitRequested();

}  // namespace tb::events

namespace tb::menus {

// Menu tracking. Both events go to the menu's target, whose parent is the application target.
// SendTargetItem sends kEventMenuTargetItem (the MenuRef as kEventParamDirectObject,
// kEventParamMenuItemIndex, kEventParamMenuCommand) as the pointer reaches an item, before
// its submenu is looked at; SendCommandProcess sends kEventCommandProcess with the item's
// HICommand (kHICommandFromMenu) and the current key modifiers. Each returns the handlers'
// result.
OSStatus SendTargetItem(MenuRef menu, MenuItemIndex item);
OSStatus SendCommandProcess(MenuRef menu, MenuItemIndex item);

// The application's menu bar (WindowView.h's MenuBarMenus, with their submenus) as a person
// uses it: by choosing an item, or by pressing its Command-key equivalent. Either sends the
// item's kEventCommandProcess with `modifiers` held, only when the item, its menu and the
// items and menus leading to it are enabled; the modifiers held before come back afterwards.
enum class MenuBarChoice {
  sent,      // `*result` (may be null) holds the handlers' result
  disabled,  // nothing was sent
  notFound,  // the item is not in the menu bar, or no item has the key
};
MenuBarChoice ChooseFromMenuBar(MenuRef menu, MenuItemIndex item, UInt32 modifiers,
                                OSStatus* result = nullptr);
// `key` is a character; letters match in either case. The first item with it wins, menu by
// menu from the left, a submenu's items right after its parent item.
MenuBarChoice PressMenuBarKey(UInt16 key, UInt32 modifiers, OSStatus* result = nullptr);

}  // namespace tb::menus
