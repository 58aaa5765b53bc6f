// The GTK 3 screen driver: the toolbox's menus as GTK menus popped up at the pointer, its
// windows as GTK windows with their controls at the interface file's frames, the application's
// menu bar as a GtkMenuBar at the top of each of its windows, and the event loop's idle wait
// spent in the GLib main context.
//
// Each window carries the menu bar, as Linux applications without a global menu do: there is
// no window of the application's own to hold a single one, and a person finds it in whichever
// window is in front.
//
// Built as a library of its own (toolbox_gtk), not into the toolbox, so that the plug-in, the
// installer's headless runs and the tests that need no screen do not load GTK.
//
// Modifiers: the Super ("Windows") key and Ctrl both act as Command (cmdKey), Shift as shiftKey,
// Alt as optionKey, Caps Lock as alphaLock. Ctrl cannot also be the classic Control key.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include <CarbonEvents.h>
#include <Controls.h>
#include <IconServices.h>
#include <ScreenDriver.h>

namespace tb::drivers::gtk {

// How a menu the driver showed ended: the item chosen (menu nullptr, item 0 when the user
// dismissed it) and what kEventCommandProcess returned (eventNotHandledErr when the item has
// no command ID, so no event was sent).
struct MenuOutcome {
  MenuRef root = nullptr;
  MenuRef menu = nullptr;
  MenuItemIndex item = 0;
  OSStatus commandResult = eventNotHandledErr;
};

class Driver : public ScreenDriver {
 public:
  Driver();
  ~Driver() override;
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  const char* Name() const override { return "gtk"; }
  void MenuOpened(MenuRef menu) override;
  void MenuClosed(MenuRef menu) override;
  void WindowChanged(WindowRef window) override;
  void WindowClosed(WindowRef window) override;
  void MenuBarChanged() override;
  void WaitForInput(EventTimeout maxSeconds) override;

  // Whether a menu can be put up at the pointer over other programs' windows: an X server's
  // pointer is every program's, while a Wayland client places menus only against a window of
  // its own.
  bool PlacesMenusAtPointer() const;

  // Called from the loop (never from inside GTK's own signal handling) once the user chose from
  // or dismissed a menu reported open; the host then closes it (MenuClosed).
  void SetMenuDone(std::function<void(const MenuOutcome&)> done);

  // What is on screen, for tests: the GTK menu showing `menu` (or one of its submenus), the
  // window and the widget drawing a control (nullptr when none).
  GtkWidget* MenuWidget(MenuRef menu) const;
  GtkWidget* WindowWidget(WindowRef window) const;
  GtkWidget* ControlWidget(ControlRef control) const;
  // The GtkMenuBar drawing the application's menu bar at the top of the window.
  GtkWidget* MenuBarWidget(WindowRef window) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Shows the window in front with the keyboard, on a bare X server too (where no window manager
// gives a newly mapped window the focus).
void PresentWithKeyboard(GtkWidget* window);
// Presents a dialog that no click of the person's brought up (an error from a request) in
// front of whatever is: kept above other windows, and attached to the window the person is
// using when the window manager names one, so that it is seen with what it is about.
void PresentInFront(GtkWidget* dialog);

// The toolbox's modifier bits (cmdKey, shiftKey, ...) for GDK's state, as documented above.
UInt32 ModifiersFromGdk(guint state);

// The icon's image at `size` pixels (16 or 32) from its 'icns' family: a new reference, or
// nullptr when the family has no image to draw.
GdkPixbuf* IconPixbuf(IconRef icon, int size);
GdkPixbuf* DecodeIconFamily(std::span<const uint8_t> family, int size);
GdkPixbuf* DecodeIconFamilyExact(std::span<const uint8_t> family, int size);

}  // namespace tb::drivers::gtk
