// What every file manager's extension shares: a client of the menu service
// (org.vantorel.Menus, resources/dbus/org.vantorel.Menus.xml) that opens the plug-ins' menu for
// the clicked items, reads it whole through DBusMenu, and sends back the person's choice.
//
// A file manager must never wait long on the service: every call that waits for an answer gives
// up after the client's timeout (200 ms unless set), and the extension then shows no item. The
// choice and the pop-up are sent without waiting at all.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vantorel::hosts {

// The interface's modifier bits.
enum : uint32_t { kCommand = 1, kShift = 2, kOption = 4, kCapsLock = 8, kControl = 16 };

// GDK's modifier state (GdkModifierType) in the interface's bits, as the desktop reads keys:
// Super or Ctrl is Command, Shift, Alt is Option, Caps Lock.
uint32_t ModifiersFromGdkState(unsigned state);

struct MenuItem {
  int32_t id = 0;
  std::string label;  // DBusMenu's: an underscore marks a mnemonic, two stand for one
  bool enabled = true;
  bool separator = false;
  bool submenu = false;  // opens a submenu; without children it is filled only when pointed at
  std::string iconFile;  // a PNG, or empty
  std::vector<MenuItem> children;
};

// The label as text shown without mnemonics (two underscores become one, a single one goes).
std::string PlainLabel(const std::string& label);

class MenuClient {
 public:
  // The client uses `bus` (a new reference is taken).
  explicit MenuClient(GDBusConnection* bus, int timeoutMs = 200);
  ~MenuClient();
  MenuClient(const MenuClient&) = delete;
  MenuClient& operator=(const MenuClient&) = delete;

  // Opens the menu for a click on `paths` with `modifiers` held, filled down to `depth` levels
  // with at most `budget` items, and reads it into `root`. False when the service did not
  // answer in time, failed, or has no menu for the click. File managers ask several times for
  // one click (Thunar three times): the same question within a second gets the same menu.
  bool Open(const std::vector<std::string>& paths, uint32_t modifiers, uint32_t depth,
            uint32_t budget, MenuItem* root);
  // Reads the layout below item `id` of the open menu, filling its submenu first.
  bool Expand(int32_t id, MenuItem* item);
  // For the menu at object path `menu` (menuPath() once opened): chooses item `id` with the
  // modifiers held; shows the submenu of item `id` as the service's own pop-up at the pointer;
  // ends the menu without a choice. None waits for an answer.
  void Choose(const std::string& menu, int32_t id, uint32_t modifiers);
  void PopUp(const std::string& menu, int32_t id, uint32_t modifiers);
  void Close(const std::string& menu);

  // The open menu's object path (empty when none).
  const std::string& menuPath() const { return menuPath_; }
  // Asks the bus to start the service if it does not run, without waiting: the first click
  // then finds it ready.
  void StartService();

 private:
  GVariant* Call(const char* path, const char* interface, const char* method, GVariant* parameters,
                 const char* replyType);
  void Send(const char* path, const char* interface, const char* method, GVariant* parameters);

  GDBusConnection* bus_;
  int timeoutMs_;
  std::string menuPath_;
  // The last menu read, and what it was asked with (empty: none to reuse).
  struct Asked {
    std::vector<std::string> paths;
    uint32_t modifiers = 0, depth = 0, budget = 0;
    bool operator==(const Asked&) const = default;
  };
  Asked asked_;
  MenuItem read_;
  gint64 readAt_ = 0;
};

// The item from a DBusMenu layout, (ia{sv}av), with its children.
MenuItem ItemFromLayout(GVariant* layout);

}  // namespace vantorel::hosts
