// What the driver's files share: the driver's on-screen state.
#pragma once

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <string>

#include "toolbox/drivers/gtk/GtkDriver.h"
#include "toolbox/drivers/gtk/menu_widgets.h"
#include "toolbox/host/WindowView.h"

namespace tb::drivers::gtk {

struct ControlParts {
  GtkWidget* widget = nullptr;  // what sits in the GtkFixed
  GtkWidget* input = nullptr;   // the part taking clicks or keys (an entry inside, ...)
  ControlKind kind = 0;
};

struct WindowWidgets {
  GtkWidget* window = nullptr;
  GtkWidget* header = nullptr;
  GtkWidget* menuBar = nullptr;
  std::string menuBarShape;  // the menus the menu bar was built from
  GtkWidget* toolbarButton = nullptr;
  GtkWidget* toolbar = nullptr;
  GtkWidget* fixed = nullptr;
  std::string toolbarShape;  // the items the toolbar was built from
  std::map<ControlRef, ControlParts> controls;
  std::map<UInt32, GtkWidget*> radioNone;  // each radio group's hidden "none on" member
};

struct Driver::Impl {
  // The menu reported open, its widget, and how it ended (once it did).
  MenuRef openMenu = nullptr;
  GtkWidget* openWidget = nullptr;
  // On Wayland, the small window of our own holding a pop-up that had no window to open from;
  // nullptr elsewhere.
  GtkWidget* menuWindow = nullptr;
  MenuOutcome outcome;
  bool menuEnded = false;
  std::function<void(const MenuOutcome&)> menuDone;
  // Pop-up buttons' menus while shown.
  GtkWidget* popupWidget = nullptr;

  std::map<WindowRef, WindowWidgets> windows;
  // Set while the driver writes the toolbox's state into widgets, so that the widgets' own
  // signals are not taken for the user's input.
  int updating = 0;
  // Set when the user's input was fed back during a wait, to end it early.
  bool input = false;

  void Sync(WindowRef window);
  void Destroy(WindowRef window);
  // The application's menu bar in one window: rebuilt when the bar changed, else its titles'
  // states brought up to date.
  void SyncMenuBar(WindowWidgets& widgets);
};

// A GtkMenuBar for a new window, and the window's keys reaching the menu bar's key equivalents.
GtkWidget* MakeMenuBar(Driver::Impl* impl, GtkWidget* window);

// The modifiers of the event GTK is handling now (none outside one).
UInt32 CurrentModifiers();

// An entry that asks for no more room than `width` pixels and fills that much.
void FitEntryToWidth(GtkEntry* entry, int width);
// A check box or radio button without a title, dimmed while it cannot be used.
void ShowInactiveBox(GtkWidget* widget, const tb::windows::ControlView& control);

// The name assistive technologies give a widget.
void SetAccessibleName(GtkWidget* widget, const std::string& name);
// Each field named by its label, each untitled check box by the text beside it, each icon-only
// button by its title.
void NameControls(const WindowWidgets& widgets, const tb::windows::WindowView& view);

}  // namespace tb::drivers::gtk
