/*
 * Blocks the caller by turning the default GLib main context until something wakes it: the
 * timeout, readiness on any descriptor the current source wait lists, a call through the waker, or
 * `done` returning true. Each of these sets one local flag, and the loop checks that flag and
 * `done` after every iteration. Afterwards the waker is cleared, and any timer or descriptor
 * source that has not fired is destroyed. UseMainContextWait installs this as the idle wait.
 */
#include "toolbox/host/MainContextWait.h"

#include <glib-unix.h>
#include <glib.h>

#include <vector>

#include "toolbox/host/DriverInput.h"

namespace tb::events {

void WaitInMainContext(EventTimeout maxSeconds, const std::function<bool()>& done) {
  bool woken = false;
  auto wake = [](gpointer flag) -> gboolean {
    *static_cast<bool*>(flag) = true;
    return G_SOURCE_REMOVE;
  };
  guint timer = 0;
  // A negative maxSeconds means no timer. Seconds become milliseconds, so 0.25 gives 250.
  if (maxSeconds >= 0) timer = g_timeout_add(guint(maxSeconds * 1000), wake, &woken);
  std::vector<guint> watches;
  for (const pollfd& p : CurrentSourceWait().fds) {
    // Descriptors that ask for no events are not watched.
    if (p.events == 0) continue;
    watches.push_back(g_unix_fd_add(
        p.fd, GIOCondition(p.events),
        [](gint, GIOCondition, gpointer flag) -> gboolean {
          *static_cast<bool*>(flag) = true;
          return G_SOURCE_REMOVE;
        },
        &woken));
  }
  // The waker may end the wait from elsewhere. g_main_context_wakeup makes the blocking iteration
  // return, so the loop sees the flag.
  SetWaker([&woken] {
    woken = true;
    g_main_context_wakeup(nullptr);
  });
  while (!woken && !(done && done())) g_main_context_iteration(nullptr, TRUE);
  // Cleared before `woken` goes out of scope, because the waker captures it by reference.
  SetWaker(nullptr);
  // A source that fired removed itself; removing it again is harmless only when looked up.
  GMainContext* context = g_main_context_default();
  for (guint id : watches) {
    if (GSource* source = g_main_context_find_source_by_id(context, id)) g_source_destroy(source);
  }
  if (timer) {
    if (GSource* source = g_main_context_find_source_by_id(context, timer))
      g_source_destroy(source);
  }
}

void UseMainContextWait() {
  SetIdleWait([](EventTimeout maxSeconds) { WaitInMainContext(maxSeconds); });
}

}  // namespace tb::events
