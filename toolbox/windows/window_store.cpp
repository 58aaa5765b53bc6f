// Window and control records: creation, lookup, order, and reports to the screen driver.
#include <algorithm>

#include "toolbox/host/ScreenDriver.h"
#include "toolbox/windows/window_standard.h"
#include "toolbox/windows/window_store.h"

namespace tb::windows {

// Index 0 is the frontmost window; the function-local static gives every caller the same vector.
std::vector<WindowRef>& WindowOrder() {
  static std::vector<WindowRef> order;
  return order;
}

// Liveness means membership in the order, so a pointer not found there is never dereferenced.
OpaqueWindowPtr* LiveWindow(WindowRef window) {
  if (!window) return nullptr;
  auto& order = WindowOrder();
  return std::find(order.begin(), order.end(), window) != order.end() ? window : nullptr;
}

OpaqueControlRef* LiveControl(ControlRef control) {
  if (!control) return nullptr;
  // Searched for, not read through: a control of a closed window is freed memory.
  for (WindowRef window : WindowOrder()) {
    for (const auto& c : window->controls) {
      if (c.get() == control) return control;
    }
  }
  return nullptr;
}

WindowRef NewWindow(std::string name, std::u16string title, Rect bounds,
                    WindowAttributes attributes) {
  auto window = std::make_unique<OpaqueWindowPtr>();
  window->name = std::move(name);
  window->title = std::move(title);
  window->bounds = bounds;
  window->attributes = attributes;
  WindowOrder().reserve(WindowOrder().size() + 1);  // nothing can throw once the target exists
  window->target = tb::events::NewTarget(GetApplicationEventTarget());
  tb::events::SetStandardHandler(window->target, StandardWindowHandler, nullptr);
  // From here the raw pointer in the order is the window record's only owner.
  WindowRef ref = window.release();
  WindowOrder().insert(WindowOrder().begin(), ref);
  return ref;
}

// The window must be live; it is dereferenced without a check.
ControlRef NewControl(WindowRef window, ControlKind kind, Rect bounds) {
  auto control = std::make_unique<OpaqueControlRef>();
  control->window = window;
  control->kind = kind;
  control->bounds = bounds;
  // Reserved before the target is made, as in NewWindow, so push_back cannot throw afterwards.
  window->controls.reserve(window->controls.size() + 1);
  control->target = tb::events::NewTarget(window->target);
  // The pointer stays valid after push_back, since vector growth moves the unique_ptrs, not the
  // records.
  ControlRef ref = control.get();
  window->controls.push_back(std::move(control));
  return ref;
}

void Changed(WindowRef window) {
  // Dead refs and windows already being disposed are not reported.
  if (LiveWindow(window) && !window->closing) tb::drivers::ReportWindowChanged(window);
}

}  // namespace tb::windows
