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
const gchar* const kProperties[] = {
    "type", "label", "enabled", "children-display", "x-vantorel-icon-file", nullptr};

// GDK's masks (stable since GDK 2): Shift, Caps Lock, Ctrl, Alt, Super (as Mod4 and itself).
constexpr unsigned kGdkShift = 1u << 0, kGdkLock = 1u << 1, kGdkControl = 1u << 2,
                   kGdkAlt = 1u << 3, kGdkMod4 = 1u << 6, kGdkSuper = 1u << 26;

}  // namespace

uint32_t ModifiersFromGdkState(unsigned state) {
  uint32_t bits = 0;
  if (state & (kGdkControl | kGdkMod4 | kGdkSuper)) bits |= kCommand;
  if (state & kGdkShift) bits |= kShift;
  if (state & kGdkAlt) bits |= kOption;
  if (state & kGdkLock) bits |= kCapsLock;
  return bits;
}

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
  gboolean enabled = TRUE;
  if (g_variant_lookup(props, "enabled", "b", &enabled)) item.enabled = enabled;
  g_variant_unref(props);
  // A child's type is the sender's to choose: one that is not an item is left out.
  GVariant* child = nullptr;
  while (g_variant_iter_next(children, "v", &child)) {
    if (g_variant_is_of_type(child, G_VARIANT_TYPE("(ia{sv}av)")))
      item.children.push_back(ItemFromLayout(child));
    g_variant_unref(child);
  }
  g_variant_iter_free(children);
  return item;
}

MenuClient::MenuClient(GDBusConnection* bus, int timeoutMs)
    : bus_(static_cast<GDBusConnection*>(g_object_ref(bus))), timeoutMs_(timeoutMs) {}

MenuClient::~MenuClient() {
  g_object_unref(bus_);
}

GVariant* MenuClient::Call(const char* path, const char* interface, const char* method,
                           GVariant* parameters, const char* replyType) {
  return g_dbus_connection_call_sync(bus_, kService, path, interface, method, parameters,
                                     G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE, timeoutMs_,
                                     nullptr, nullptr);
}

void MenuClient::Send(const char* path, const char* interface, const char* method,
                      GVariant* parameters) {
  // No callback: the answer is dropped, and nothing waits for it.
  g_dbus_connection_call(bus_, kService, path, interface, method, parameters, nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

bool MenuClient::Open(const std::vector<std::string>& paths, uint32_t modifiers, uint32_t depth,
                      uint32_t budget, MenuItem* root) {
  Asked asked{paths, modifiers, depth, budget};
  if (!menuPath_.empty() && asked == asked_ && g_get_monotonic_time() - readAt_ < kReuseUs) {
    *root = read_;
    return true;
  }
  menuPath_.clear();
  asked_ = {};
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE_STRING_ARRAY);
  for (const auto& path : paths) g_variant_builder_add(&list, "s", path.c_str());
  gint64 start = g_get_monotonic_time();
  GVariant* opened = Call(kServicePath, kService, "Open",
                          g_variant_new("(asuuu)", &list, modifiers, depth, budget), "(o)");
  if (!opened) return false;
  const gchar* path = nullptr;
  g_variant_get(opened, "(&o)", &path);
  menuPath_ = path;
  g_variant_unref(opened);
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
  asked_ = std::move(asked);
  read_ = *root;
  readAt_ = g_get_monotonic_time();
  return true;
}

bool MenuClient::Expand(int32_t id, MenuItem* item) {
  if (menuPath_.empty()) return false;
  if (id != 0) {
    GVariant* shown =
        Call(menuPath_.c_str(), kDbusMenu, "AboutToShow", g_variant_new("(i)", id), "(b)");
    if (!shown) return false;
    g_variant_unref(shown);
  }
  GVariant* reply = Call(menuPath_.c_str(), kDbusMenu, "GetLayout",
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

void MenuClient::Choose(const std::string& menu, int32_t id, uint32_t modifiers) {
  if (menu.empty()) return;
  if (menu == menuPath_) asked_ = {};  // the choice ends the menu: none to reuse
  Send(menu.c_str(), kDbusMenu, "Event",
       g_variant_new("(isvu)", id, "clicked", g_variant_new_uint32(modifiers), 0u));
}

void MenuClient::PopUp(const std::string& menu, int32_t id, uint32_t modifiers) {
  if (menu.empty()) return;
  if (menu == menuPath_) asked_ = {};
  Send(kServicePath, kService, "PopUp", g_variant_new("(oiu)", menu.c_str(), id, modifiers));
}

void MenuClient::Close(const std::string& menu) {
  if (menu.empty()) return;
  if (menu == menuPath_) asked_ = {};
  Send(kServicePath, kService, "Close", g_variant_new("(o)", menu.c_str()));
}

void MenuClient::StartService() {
  g_dbus_connection_call(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "StartServiceByName",
                         g_variant_new("(su)", kService, 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                         nullptr, nullptr, nullptr);
}

}  // namespace vantorel::hosts
