// A menu tree on the session bus through the DBusMenu protocol (com.canonical.dbusmenu,
// version 3): its items read level by level with GetLayout, a submenu filled when a client says
// it is about to show it, an item chosen with Event "clicked". Reading serves the tree as it
// was read; filling and choosing make it the live menu again when another took its place.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include "desktop/menu_service/item_icons.h"
#include "desktop/menu_service/menu_session.h"
#include "desktop/menu_service/watchdog.h"

namespace desktop::menu_service {

// The modifier bits of the service's interface (org.vantorel.Menus.xml), and the toolbox's.
UInt32 ToolboxModifiers(guint32 bits);

class MenuExport {
 public:
  struct Actions {
    // The person chose the item, holding the modifiers (the interface's bits).
    std::function<void(int32_t id, guint32 modifiers)> choose;
    // The client closed the menu without a choice.
    std::function<void()> close;
    // Any request arrived (the service is in use).
    std::function<void()> used;
    // Whether the client `sender` has left the bus (its costly requests are dropped).
    std::function<bool(const char* sender)> callerLeft;
  };
  // Every request runs under `watchdog`: one that reaches a plug-in may hang in it. `owner` is
  // the unique bus name of the client that asked for the menu.
  MenuExport(GDBusConnection* bus, std::string path, std::string owner,
             std::unique_ptr<MenuTree> tree, MenuSession& session, ItemIcons& icons,
             Watchdog& watchdog, Actions actions);
  ~MenuExport();
  MenuExport(const MenuExport&) = delete;
  MenuExport& operator=(const MenuExport&) = delete;

  bool registered() const { return registration_ != 0; }
  const std::string& path() const { return path_; }
  const std::string& owner() const { return owner_; }
  MenuTree& tree() { return *tree_; }

 private:
  static void OnCall(GDBusConnection* bus, const gchar* sender, const gchar* path,
                     const gchar* interface, const gchar* method, GVariant* parameters,
                     GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* OnGetProperty(GDBusConnection* bus, const gchar* sender, const gchar* path,
                                 const gchar* interface, const gchar* property, GError** error,
                                 gpointer self);
  GVariant* Properties(const Node& node, const gchar* const* names);
  // The node and its items `depth` levels down (-1: all), as deep and as large as one reply
  // may be; `items` counts what the reply holds so far.
  GVariant* Layout(const Node& node, int depth, const gchar* const* names, size_t* items);
  // Fills the node's submenu if it waits to be; true (and LayoutUpdated sent) when it was.
  bool AboutToShow(int32_t id);
  // "clicked", "opened", "closed", ...: false for an id the menu does not have.
  bool Event(int32_t id, const char* event, GVariant* data);

  GDBusConnection* bus_;
  std::string path_;
  std::string owner_;
  std::unique_ptr<MenuTree> tree_;
  MenuSession& session_;
  ItemIcons& icons_;
  Watchdog& watchdog_;
  Actions actions_;
  guint registration_ = 0;
  guint32 revision_ = 1;
};

}  // namespace desktop::menu_service
