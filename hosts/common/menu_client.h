// What every file manager's extension shares: a client of the menu service
// (org.vantorel.Menus, resources/dbus/org.vantorel.Menus.xml) that opens the plug-ins' menu for
// the clicked items, reads it whole through DBusMenu, and sends back the person's choice.
//
// A file manager must never wait long on the service: every call that waits for an answer gives
// up after the client's timeout (200 ms unless set), and the extension then shows no item. The
// choice and the pop-up are sent without waiting at all, and each carries the question that
// made its menu and the item's steps from the top, so that it does what its label said however
// long ago, and whatever was asked since.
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

// A click: the items' paths and the modifier keys held when the file manager asked.
struct Question {
  std::vector<std::string> paths;
  uint32_t modifiers = 0;
  bool operator==(const Question&) const = default;
};

// One step from a menu to one of its items: its place (1-based) and its label as shown.
struct Step {
  uint32_t index = 0;
  std::string label;
};

struct MenuItem {
  int32_t id = 0;
  std::string label;  // DBusMenu's: an underscore marks a mnemonic, two stand for one
  bool enabled = true;
  bool separator = false;
  bool submenu = false;    // opens a submenu; without children it is filled only when pointed at
  bool choosable = false;  // has a submenu and can be chosen itself too
  std::string tooltip;     // the whole text of a label that was cut, or empty
  std::string iconFile;    // a PNG, or empty
  std::vector<MenuItem> children;
};

// Whether two items read the same for a person, their submenus too (ids aside).
bool SameItems(const MenuItem& a, const MenuItem& b);

// The steps from `root` to its descendant `id` (empty when it has none with that id).
std::vector<Step> StepsTo(const MenuItem& root, int32_t id);

// A name for item `id` of the menu at object path `menu` that no other menu's item has, in
// this service process or another (file managers tie actions by name).
std::string MenuItemName(const std::string& menu, int32_t id);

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
  // The same for menu `menu` of the service process `service` (its unique name).
  bool Expand(const std::string& service, const std::string& menu, int32_t id, MenuItem* item);
  // The same for the item of the question's menu that `steps` lead to, in a menu opened for
  // the question now (the one that showed the item went with its service): it becomes the
  // open menu.
  bool Expand(const Question& question, const std::vector<Step>& steps, MenuItem* item);
  // For the item of the question's menu that `steps` lead to: chooses it with `modifiers`
  // held; shows its submenu as the service's own pop-up at the pointer. Neither waits for an
  // answer; the service starts if it does not run.
  void Choose(const Question& question, const std::vector<Step>& steps, uint32_t modifiers);
  void PopUp(const Question& question, const std::vector<Step>& steps, uint32_t modifiers);
  // Choose, waiting (the client's timeout) until it was carried out: false, and the service's
  // word in `why`, when it could not be.
  bool ChooseAndWait(const Question& question, const std::vector<Step>& steps, uint32_t modifiers,
                     std::string* why = nullptr);
  // Ends the menu at object path `menu`, without waiting.
  void Close(const std::string& menu);

  // The open menu's object path (empty when none), and the unique bus name of the service that
  // answered for it.
  const std::string& menuPath() const { return menuPath_; }
  const std::string& serviceName() const { return serviceName_; }
  // The bus the client calls on (no new reference), for another client of its own thread.
  GDBusConnection* bus() const { return bus_; }
  // A name for the open menu's item `id` that no other menu's item has, in this service
  // process or another (file managers tie actions by name).
  std::string ItemName(int32_t id) const;
  // Asks the bus to start the service if it does not run, without waiting: the first click
  // then finds it ready.
  void StartService();

 private:
  // A call to the service that answered Open (never starting another), waiting for its answer.
  GVariant* Call(const std::string& service, const char* path, const char* interface,
                 const char* method, GVariant* parameters, const char* replyType);
  // A call to the service's well-known name (started when none runs), without waiting.
  void Send(const char* method, GVariant* parameters);
  GVariant* Named(const Question& question, const std::vector<Step>& steps, uint32_t modifiers);

  GDBusConnection* bus_;
  int timeoutMs_;
  std::string menuPath_;
  std::string serviceName_;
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
