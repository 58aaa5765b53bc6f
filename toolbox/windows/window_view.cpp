// The views screen drivers draw windows from.
#include "toolbox/host/WindowView.h"

#include "toolbox/windows/toolbar_store.h"
#include "toolbox/windows/window_store.h"

namespace tb::windows {

// Visible windows come first, then hidden ones, each group in front-to-back order; e.g. order [A
// hidden, B visible, C visible] gives [B, C, A].
std::vector<WindowRef> WindowList() {
  std::vector<WindowRef> visible, hidden;
  for (WindowRef window : WindowOrder()) (window->visible ? visible : hidden).push_back(window);
  visible.insert(visible.end(), hidden.begin(), hidden.end());
  return visible;
}

// Builds a local view and moves it into *out only at the end, so a false return leaves *out
// untouched.
bool DescribeWindow(WindowRef window, WindowView* out) {
  if (!LiveWindow(window) || !out) return false;
  WindowView view;
  view.ref = window;
  view.name = window->name;
  view.title = window->title;
  view.bounds = window->bounds;
  view.attributes = window->attributes;
  view.visible = window->visible;
  for (const auto& c : window->controls) {
    ControlView control;
    control.ref = c.get();
    control.kind = c->kind;
    control.id = c->id;
    control.bounds = c->bounds;
    control.title = c->title;
    control.text = c->text;
    control.value = c->value;
    control.minimum = c->minimum;
    control.maximum = c->maximum;
    control.active = c->active;
    control.enabled = c->enabled;
    control.visible = c->visible;
    // Focus is found by comparing against the window's focus pointer, so at most one control is
    // marked.
    control.focused = window->focus == c.get();
    control.command = c->command;
    control.icon = c->icon;
    // Copies the picture bytes; pictureHandle is not exposed.
    control.picture = c->picture;
    control.menu = c->menu;
    control.group = c->group;
    control.style = c->style;
    view.controls.push_back(std::move(control));
  }
  view.hasToolbar = window->toolbar != nullptr;
  // Reports hidden when there is no toolbar, even if toolbarVisible was left true.
  view.toolbarVisible = window->toolbar && window->toolbarVisible;
  if (window->toolbar) view.toolbar = ToolbarItems(window->toolbar);
  *out = std::move(view);
  return true;
}

}  // namespace tb::windows
