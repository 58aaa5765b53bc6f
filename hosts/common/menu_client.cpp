/*
 * Implements the menu service's client. Open sends an Open message to the well-known name and
 * keeps the replying process's unique name and the menu's object path. It then reads the layout
 * through DBusMenu's GetLayout and turns it into a MenuItem tree with ItemFromLayout. A successful
 * Open is kept with what it was asked, so the same request within a second gets the same menu.
 * Choose, PopUp, ChooseAndWait, the step-following Expand and closing the open menu all drop that
 * cached menu. Items are named to the service by the question plus 1-based index-and-label steps,
 * which StepsTo builds and the step-following Expand walks back.
 */
#include "menu_client.h"

#include <algorithm>

namespace vantorel::hosts {
namespace {

constexpr const char* kService = "org.vantorel.Menus";
constexpr const char* kServicePath = "/org/vantorel/Menus";
constexpr const char* kDbusMenu = "com.canonical.dbusmenu";
// How long one question's menu answers the same question again.
constexpr gint64 kReuseUs = 1000000;
// What a client asks of each item: enough to draw it, not the icons' bytes.
const gchar* const kProperties[] = {"type",
                                    "label",
                                    "enabled",
                                    "children-display",
                                    "x-vantorel-icon-file",
                                    "x-vantorel-tooltip",
                                    "x-vantorel-choosable",
                                    nullptr};

// Each path goes in as a NUL-terminated byte string, which does not require it to be valid UTF-8;
// the built value is floating, so the @aay in g_variant_new takes it over.
GVariant* PathList(const std::vector<std::string>& paths) {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("aay"));
  for (const auto& path : paths)
    g_variant_builder_add_value(&list, g_variant_new_bytestring(path.c_str()));
  return g_variant_builder_end(&list);
}

// Depth-first search that pushes a step before looking at each child and pops it when that branch
// misses, so on success `steps` holds the path from `item` to the match. For example, a match that
// is the second child of the third child gives {3, …}, {2, …}; `item` itself is never compared.
bool FindSteps(const MenuItem& item, int32_t id, std::vector<Step>* steps) {
  for (size_t i = 0; i < item.children.size(); ++i) {
    const MenuItem& child = item.children[i];
    steps->push_back({static_cast<uint32_t>(i + 1), PlainLabel(child.label)});
    if (child.id == id || FindSteps(child, id, steps)) return true;
    steps->pop_back();
  }
  return false;
}

// GDK's masks (stable since GDK 2): Shift, Caps Lock, Ctrl, Alt, Super (as Mod4 and itself).
constexpr unsigned kGdkShift = 1u << 0, kGdkLock = 1u << 1, kGdkControl = 1u << 2,
                   kGdkAlt = 1u << 3, kGdkMod4 = 1u << 6, kGdkSuper = 1u << 26;

}  // namespace

// Ctrl and Super both become kCommand, so kControl is never produced here; e.g. Control|Shift
// (4|1) gives kCommand|kShift (1|2 = 3).
uint32_t ModifiersFromGdkState(unsigned state) {
  uint32_t bits = 0;
  if (state & (kGdkControl | kGdkMod4 | kGdkSuper)) bits |= kCommand;
  if (state & kGdkShift) bits |= kShift;
  if (state & kGdkAlt) bits |= kOption;
  if (state & kGdkLock) bits |= kCapsLock;
  return bits;
}

// E.g. "_Open__file" becomes "Open_file": a lone underscore, a trailing one too, is dropped, and a
// doubled one yields one.
std::string PlainLabel(const std::string& label) {
  std::string text;
  for (size_t i = 0; i < label.size(); ++i) {
    if (label[i] != '_') {
      text += label[i];
    } else if (i + 1 < label.size() && label[i + 1] == '_') {
      text += '_';
      ++i;
    }
  }
  return text;
}

// The @a{sv} and av formats hand back a new props reference and a new iterator, both released
// below; a property that is absent leaves the MenuItem default (enabled true, the rest false or
// empty).
MenuItem ItemFromLayout(GVariant* layout) {
  MenuItem item;
  GVariant* props = nullptr;
  GVariantIter* children = nullptr;
  g_variant_get(layout, "(i@a{sv}av)", &item.id, &props, &children);
  const gchar* text = nullptr;
  if (g_variant_lookup(props, "label", "&s", &text)) item.label = text;
  if (g_variant_lookup(props, "type", "&s", &text)) item.separator = g_str_equal(text, "separator");
  if (g_variant_lookup(props, "children-display", "&s", &text))
    item.submenu = g_str_equal(text, "submenu");
  if (g_variant_lookup(props, "x-vantorel-icon-file", "&s", &text)) item.iconFile = text;
  if (g_variant_lookup(props, "x-vantorel-tooltip", "&s", &text)) item.tooltip = text;
  gboolean flag = TRUE;
  if (g_variant_lookup(props, "enabled", "b", &flag)) item.enabled = flag;
  if (g_variant_lookup(props, "x-vantorel-choosable", "b", &flag)) item.choosable = flag;
  g_variant_unref(props);
  // A child's type is the sender's to choose: one that is not an item is left out.
  GVariant* child = nullptr;
  while (g_variant_iter_next(children, "v", &child)) {
    if (g_variant_is_of_type(child, G_VARIANT_TYPE("(ia{sv}av)")))
      item.children.push_back(ItemFromLayout(child));
    // Each "v" unpacked by g_variant_iter_next is a new reference, released once its item has been
    // built.
    g_variant_unref(child);
  }
  g_variant_iter_free(children);
  return item;
}

// Compares in order and recursively, so the same items in another order are not the same.
bool SameItems(const MenuItem& a, const MenuItem& b) {
  if (a.label != b.label || a.enabled != b.enabled || a.separator != b.separator ||
      a.submenu != b.submenu || a.choosable != b.choosable || a.tooltip != b.tooltip ||
      a.iconFile != b.iconFile || a.children.size() != b.children.size())
    return false;
  for (size_t i = 0; i < a.children.size(); ++i)
    if (!SameItems(a.children[i], b.children[i])) return false;
  return true;
}

// Also empty when `id` is the root's own id, since FindSteps only tests children.
std::vector<Step> StepsTo(const MenuItem& root, int32_t id) {
  std::vector<Step> steps;
  FindSteps(root, id, &steps);
  return steps;
}

// The client holds its own reference to the bus, dropped in the destructor; copying is deleted so
// it is dropped once.
MenuClient::MenuClient(GDBusConnection* bus, int timeoutMs)
    : bus_(static_cast<GDBusConnection*>(g_object_ref(bus))), timeoutMs_(timeoutMs) {}

MenuClient::~MenuClient() {
  g_object_unref(bus_);
}

// Returns null on error, timeout or a reply of another type than `replyType`, with the error
// discarded; NO_AUTO_START makes a call to a vanished process fail rather than start a new one.
GVariant* MenuClient::Call(const std::string& service, const char* path, const char* interface,
                           const char* method, GVariant* parameters, const char* replyType) {
  return g_dbus_connection_call_sync(bus_, service.c_str(), path, interface, method, parameters,
                                     G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                     timeoutMs_, nullptr, nullptr);
}

// No auto-start flag and the default timeout (-1): the well-known name may be started to take the
// call.
void MenuClient::Send(const char* method, GVariant* parameters) {
  // No callback: the answer is dropped, and nothing waits for it.
  g_dbus_connection_call(bus_, kService, kServicePath, kService, method, parameters, nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

bool MenuClient::Open(const std::vector<std::string>& paths, uint32_t modifiers, uint32_t depth,
                      uint32_t budget, MenuItem* root) {
  Asked asked{paths, modifiers, depth, budget};
  // Reuse needs an open menu, the identical paths, modifiers, depth and budget, and a reading
  // under a second old; the caller gets a copy of that reading.
  if (!menuPath_.empty() && asked == asked_ && g_get_monotonic_time() - readAt_ < kReuseUs) {
    *root = read_;
    return true;
  }
  // Cleared first so that any failure below leaves no open menu and nothing to reuse.
  menuPath_.clear();
  serviceName_.clear();
  asked_ = {};
  gint64 start = g_get_monotonic_time();
  // Sent as a message, so that the answer tells which process of the service answered.
  GDBusMessage* call = g_dbus_message_new_method_call(kService, kServicePath, kService, "Open");
  g_dbus_message_set_body(call,
                          g_variant_new("(@aayuuu)", PathList(paths), modifiers, depth, budget));
  GDBusMessage* answer = g_dbus_connection_send_message_with_reply_sync(
      bus_, call, G_DBUS_SEND_MESSAGE_FLAGS_NONE, timeoutMs_, nullptr, nullptr, nullptr);
  g_object_unref(call);
  if (!answer) return false;
  GVariant* body = g_dbus_message_get_body(answer);
  const gchar* sender = g_dbus_message_get_sender(answer);
  // Only a method return with a sender and a single object path counts; an error reply leaves
  // menuPath_ empty and Open fails.
  if (g_dbus_message_get_message_type(answer) == G_DBUS_MESSAGE_TYPE_METHOD_RETURN && sender &&
      body && g_variant_is_of_type(body, G_VARIANT_TYPE("(o)"))) {
    const gchar* path = nullptr;
    g_variant_get(body, "(&o)", &path);
    menuPath_ = path;
    // The unique name, so that the Expand calls go to this same process and never start another.
    serviceName_ = sender;
  }
  g_object_unref(answer);
  if (menuPath_.empty()) return false;
  // The whole exchange keeps to the one timeout.
  int spent = static_cast<int>((g_get_monotonic_time() - start) / 1000);
  int saved = timeoutMs_;
  timeoutMs_ = std::max(1, saved - spent);
  bool read = Expand(0, root);
  timeoutMs_ = saved;
  if (!read) {
    menuPath_.clear();
    return false;
  }
  // Only a menu read whole is kept for reuse.
  asked_ = std::move(asked);
  read_ = *root;
  readAt_ = g_get_monotonic_time();
  return true;
}

bool MenuClient::Expand(int32_t id, MenuItem* item) {
  return Expand(serviceName_, menuPath_, id, item);
}

bool MenuClient::Expand(const std::string& service, const std::string& menu, int32_t id,
                        MenuItem* item) {
  if (service.empty() || menu.empty()) return false;
  // The root (id 0) is read as it is; any other item first gets AboutToShow so the service can
  // fill its submenu, and only that reply's arrival matters, not its boolean.
  if (id != 0) {
    GVariant* shown =
        Call(service, menu.c_str(), kDbusMenu, "AboutToShow", g_variant_new("(i)", id), "(b)");
    if (!shown) return false;
    g_variant_unref(shown);
  }
  // Recursion depth -1 asks for the whole subtree below `id`, with only the properties in
  // kProperties.
  GVariant* reply = Call(service, menu.c_str(), kDbusMenu, "GetLayout",
                         g_variant_new("(ii^as)", id, -1, kProperties), "(u(ia{sv}av))");
  if (!reply) return false;
  guint32 revision = 0;
  GVariant* layout = nullptr;
  g_variant_get(reply, "(u@(ia{sv}av))", &revision, &layout);
  *item = ItemFromLayout(layout);
  g_variant_unref(layout);
  g_variant_unref(reply);
  return true;
}

bool MenuClient::Expand(const Question& question, const std::vector<Step>& steps, MenuItem* item) {
  MenuItem at;
  // Forces Open to ask the service again rather than reuse a reading.
  asked_ = {};  // the menu read last is the one that went
  // Filled down to the item in the one reading where the budget allows: fewer round trips
  // within the timeout, for a service that has just started.
  if (!Open(question.paths, question.modifiers, static_cast<uint32_t>(steps.size()), 2000, &at))
    return false;
  for (const Step& step : steps) {
    const MenuItem* next = nullptr;
    auto named = [&](const MenuItem& child) { return PlainLabel(child.label) == step.label; };
    // The index is trusted only when its child has the step's label. Otherwise the label alone
    // must pick exactly one child. E.g. {2, "Copy"} still finds "Copy" once an item above it moved
    // it to third, but fails if two children read "Copy".
    if (step.index >= 1 && step.index <= at.children.size() && named(at.children[step.index - 1])) {
      next = &at.children[step.index - 1];
    } else {
      for (const auto& child : at.children) {
        if (!named(child)) continue;
        if (next) return false;  // which one it was cannot be told
        next = &child;
      }
    }
    if (!next) return false;
    MenuItem filled;
    // A submenu still unfilled within the budget is read from the newly opened menu; the same test
    // on the next line decides whether that reading or a copy of the child is used.
    if (next->children.empty() && next->submenu && !Expand(next->id, &filled)) return false;
    at = next->children.empty() && next->submenu ? std::move(filled) : MenuItem(*next);
  }
  *item = std::move(at);
  return true;
}

// Builds (aay u a(us) u): the question's paths and modifiers, the steps, then the modifiers held
// when choosing; passing the builder's address to g_variant_new ends it.
GVariant* MenuClient::Named(const Question& question, const std::vector<Step>& steps,
                            uint32_t modifiers) {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(us)"));
  for (const auto& step : steps)
    g_variant_builder_add(&list, "(us)", step.index, step.label.c_str());
  return g_variant_new("(@aayua(us)u)", PathList(question.paths), question.modifiers, &list,
                       modifiers);
}

void MenuClient::Choose(const Question& question, const std::vector<Step>& steps,
                        uint32_t modifiers) {
  // No steps name no item, so nothing is sent.
  if (steps.empty()) return;
  asked_ = {};  // the choice ends the menu: none to reuse
  Send("Choose", Named(question, steps, modifiers));
}

void MenuClient::PopUp(const Question& question, const std::vector<Step>& steps,
                       uint32_t modifiers) {
  if (steps.empty()) return;
  asked_ = {};
  Send("PopUp", Named(question, steps, modifiers));
}

bool MenuClient::ChooseAndWait(const Question& question, const std::vector<Step>& steps,
                               uint32_t modifiers, std::string* why) {
  asked_ = {};
  GError* error = nullptr;
  // Goes to the well-known name, which may be started, and expects an empty reply within the
  // timeout.
  GVariant* reply = g_dbus_connection_call_sync(
      bus_, kService, kServicePath, kService, "Choose", Named(question, steps, modifiers),
      G_VARIANT_TYPE_UNIT, G_DBUS_CALL_FLAGS_NONE, timeoutMs_, nullptr, &error);
  if (reply) {
    g_variant_unref(reply);
    return true;
  }
  if (why && error) {
    // Removes the remote D-Bus error name from the message, leaving the service's own words for
    // `why`.
    g_dbus_error_strip_remote_error(error);
    *why = error->message;
  }
  if (error) g_error_free(error);
  return false;
}

void MenuClient::Close(const std::string& menu) {
  if (menu.empty() || serviceName_.empty()) return;
  if (menu == menuPath_) asked_ = {};
  // Sent to the process that answered Open, without auto-start, so a service that is gone is not
  // started just to close; menuPath_ itself is kept.
  g_dbus_connection_call(bus_, serviceName_.c_str(), kServicePath, kService, "Close",
                         g_variant_new("(o)", menu.c_str()), nullptr,
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
}

std::string MenuItemName(const std::string& menu, int32_t id) {
  // E.g. menu "/org/vantorel/Menus/m7" and id 12 give "vantorel-m7-12"; a path without '/' is used
  // whole, since npos + 1 is 0.
  return "vantorel-" + menu.substr(menu.rfind('/') + 1) + "-" + std::to_string(id);
}

std::string MenuClient::ItemName(int32_t id) const {
  return MenuItemName(menuPath_, id);
}

void MenuClient::StartService() {
  // Asks the bus daemon itself with flags 0, ignoring its answer.
  g_dbus_connection_call(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "StartServiceByName",
                         g_variant_new("(su)", kService, 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                         nullptr, nullptr, nullptr);
}

}  // namespace vantorel::hosts
