// Another program's widgets as assistive technologies see them (AT-SPI): tests find a file
// manager's menu items by role and name, read their states and place on the screen, instead of
// guessing coordinates.
#pragma once

#include <atspi/atspi.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace screentest::atspi {

// A reference to an accessible object, released with the holder.
class Node {
 public:
  Node() = default;
  explicit Node(AtspiAccessible* object) : object_(object) {}
  Node(const Node& other) : object_(other.object_ ? g_object_ref(other.object_) : nullptr) {}
  Node& operator=(Node other) {
    std::swap(object_, other.object_);
    return *this;
  }
  ~Node() {
    if (object_) g_object_unref(object_);
  }
  explicit operator bool() const { return object_ != nullptr; }
  AtspiAccessible* get() const { return object_; }

  std::string Name() const {
    gchar* name = object_ ? atspi_accessible_get_name(object_, nullptr) : nullptr;
    std::string out = name ? name : "";
    g_free(name);
    return out;
  }
  AtspiRole Role() const {
    return object_ ? atspi_accessible_get_role(object_, nullptr) : ATSPI_ROLE_INVALID;
  }
  bool Has(AtspiStateType state) const {
    if (!object_) return false;
    AtspiStateSet* states = atspi_accessible_get_state_set(object_);
    bool has = states && atspi_state_set_contains(states, state);
    if (states) g_object_unref(states);
    return has;
  }
  bool Showing() const { return Has(ATSPI_STATE_SHOWING); }
  std::vector<Node> Children() const {
    std::vector<Node> children;
    gint count = object_ ? atspi_accessible_get_child_count(object_, nullptr) : 0;
    for (gint i = 0; i < count; ++i)
      if (AtspiAccessible* child = atspi_accessible_get_child_at_index(object_, i, nullptr))
        children.emplace_back(child);
    return children;
  }
  // The middle of the object on the screen.
  bool Center(int* x, int* y) const {
    AtspiComponent* component = object_ ? atspi_accessible_get_component_iface(object_) : nullptr;
    if (!component) return false;
    AtspiRect* rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr);
    g_object_unref(component);
    if (!rect) return false;
    *x = rect->x + rect->width / 2;
    *y = rect->y + rect->height / 2;
    bool placed = rect->width > 0 && rect->height > 0;
    g_free(rect);
    return placed;
  }

 private:
  AtspiAccessible* object_ = nullptr;
};

// The running application of that name, or an empty node.
inline Node Application(const std::string& name) {
  atspi_init();
  Node desktop(atspi_get_desktop(0));
  for (Node& app : desktop.Children())
    if (app.Name() == name) return app;
  return {};
}

// The first object below `root` (depth first, `root` excluded) that `match` accepts.
inline Node Find(const Node& root, const std::function<bool(const Node&)>& match, int depth = 12) {
  if (!root || depth == 0) return {};
  for (Node& child : root.Children()) {
    if (match(child)) return child;
    if (Node found = Find(child, match, depth - 1)) return found;
  }
  return {};
}

// A menu or menu item of that name (an item with a submenu is a menu), showing when asked.
inline Node MenuEntry(const Node& root, const std::string& name, bool showing = true) {
  return Find(root, [&](const Node& n) {
    AtspiRole role = n.Role();
    return (role == ATSPI_ROLE_MENU_ITEM || role == ATSPI_ROLE_MENU) && n.Name() == name &&
           (!showing || n.Showing());
  });
}

// The menu service's (vantorel-desktop's) window of that title, showing: the plug-in's windows
// show there whichever file manager it serves.
inline Node ServiceWindow(const std::string& title) {
  return Find(Application("vantorel-desktop"), [&](const Node& n) {
    return n.Role() == ATSPI_ROLE_FRAME && n.Name() == title && n.Showing();
  });
}

// An entry of a menu the menu service shows itself (its own pop-up), showing.
inline Node ServiceMenuEntry(const std::string& name) {
  return MenuEntry(Application("vantorel-desktop"), name);
}

// Polls `found` until it gives an object or the time is up.
inline Node WaitFor(const std::function<Node()>& found, double seconds = 30) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (Node node = found()) return node;
    if (std::chrono::steady_clock::now() >= end) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace screentest::atspi
