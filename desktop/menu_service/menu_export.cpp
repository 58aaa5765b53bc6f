/*
 * Serves one MenuTree on the bus as the DBusMenu interface. The constructor registers OnCall and
 * OnGetProperty at the export's path, and OnCall dispatches each method to Layout, Properties,
 * AboutToShow or Event. Layout recurses through the tree and calls Properties for each node, which
 * takes PNGs from ItemIcons and text from menu_labels. AboutToShow fills a submenu through the
 * shared MenuSession, raises revision_ and sends LayoutUpdated. Event passes choices, and the
 * root's closing, to the owner through Actions. Each call runs under a WatchedRequest and reports
 * use first.
 */
#include "desktop/menu_service/menu_export.h"

#include <CarbonEvents.h>

#include "desktop/menu_service/menu_labels.h"
#include "menu_interfaces.h"

namespace desktop::menu_service {
namespace {

GDBusInterfaceInfo* DbusMenuInterface() {
  // Parsed once on first use and kept for the process; if the XML fails to parse, no export is
  // ever registered.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kDbusMenuInterfaceXml, nullptr);
  return node ? node->interfaces[0] : nullptr;
}

// Checks one property name against the NULL-terminated list that a client sent with GetLayout,
// GetGroupProperties or GetProperty.
bool Wanted(const gchar* const* names, const char* name) {
  if (!names || !*names) return true;  // an empty list asks for every property
  for (; *names; ++names)
    if (g_str_equal(*names, name)) return true;
  return false;
}

// DBusMenu labels mark a mnemonic with an underscore; one the item shows is written twice.
std::string Label(const std::string& text) {
  std::string label;
  label.reserve(text.size());
  for (char c : text) {
    label += c;
    // For example, "Save_As" becomes "Save__As", so the client shows the underscore instead of
    // taking it as a mnemonic.
    if (c == '_') label += '_';
  }
  return label;
}

// D-Bus refuses a message nested deeper than 64 containers, and each level of a layout takes
// three (a struct, its array of children, the variant of each): deeper levels are left to the
// client's next GetLayout, as are levels past the items one reply may carry.
constexpr int kMaxLayoutLevels = 12;
// Twelve levels of three containers each use 36 of the 64.
constexpr size_t kMaxLayoutItems = 20000;
// From this many items a layout costs more than asking the bus whether its client is there.
constexpr size_t kCheckCallerItems = 2000;

}  // namespace

// Maps the interface's bits one by one: 1 command, 2 shift, 4 option, 8 caps lock, 16 control;
// other bits are ignored. For example, 3 gives cmdKey | shiftKey.
UInt32 ToolboxModifiers(guint32 bits) {
  UInt32 modifiers = 0;
  if (bits & 1) modifiers |= cmdKey;
  if (bits & 2) modifiers |= shiftKey;
  if (bits & 4) modifiers |= optionKey;
  if (bits & 8) modifiers |= alphaLock;
  if (bits & 16) modifiers |= controlKey;
  return modifiers;
}

MenuExport::MenuExport(GDBusConnection* bus, std::string path, std::string owner,
                       std::unique_ptr<MenuTree> tree, MenuSession& session, ItemIcons& icons,
                       Watchdog& watchdog, Actions actions)
    : bus_(bus),
      path_(std::move(path)),
      owner_(std::move(owner)),
      tree_(std::move(tree)),
      session_(session),
      icons_(icons),
      watchdog_(watchdog),
      actions_(std::move(actions)) {
  // No set_property handler is given, so the interface's properties cannot be written through this
  // export.
  static const GDBusInterfaceVTable vtable = {OnCall, OnGetProperty, nullptr, {}};
  if (GDBusInterfaceInfo* info = DbusMenuInterface()) {
    // A zero result leaves registered() false for the caller to check; the export then answers
    // nothing on the bus.
    registration_ = g_dbus_connection_register_object(bus_, path_.c_str(), info, &vtable, this,
                                                      nullptr, nullptr);
  }
}

MenuExport::~MenuExport() {
  if (registration_) g_dbus_connection_unregister_object(bus_, registration_);
  // The tree is still alive here because tree_ is destroyed only after the destructor body, so the
  // session can drop what it holds for it.
  session_.Forget(*tree_);
}

GVariant* MenuExport::Properties(const Node& node, const gchar* const* names) {
  GVariantBuilder props;
  g_variant_builder_init(&props, G_VARIANT_TYPE_VARDICT);
  // Each value is built floating: a wanted one is consumed by the builder, and an unwanted one is
  // sunk and released so it does not leak.
  auto add = [&](const char* name, GVariant* value) {
    if (Wanted(names, name)) {
      g_variant_builder_add(&props, "{sv}", name, value);
    } else {
      g_variant_unref(g_variant_ref_sink(value));
    }
  };
  // Id 0 is the root, which gets only children-display and no label.
  if (node.id == 0) {
    add("children-display", g_variant_new_string("submenu"));
    return g_variant_builder_end(&props);
  }
  if (node.separator) {
    add("type", g_variant_new_string("separator"));
    return g_variant_builder_end(&props);
  }
  // The text is cut and its control characters replaced before underscores are doubled; when it is
  // cut, the full printable text goes in the tooltip property.
  add("label", g_variant_new_string(Label(ShownText(node.text)).c_str()));
  if (IsCut(node.text)) {
    add("x-vantorel-tooltip", g_variant_new_string(PrintableText(node.text).c_str()));
  }
  // Enabled is left out when true, which is DBusMenu's default.
  if (!node.enabled) add("enabled", g_variant_new_boolean(FALSE));
  if (node.submenu) add("children-display", g_variant_new_string("submenu"));
  if (node.choosable) add("x-vantorel-choosable", g_variant_new_boolean(TRUE));
  // The icon is looked up only when a client asked for one of the two icon properties, because
  // Find may render a PNG and write a file.
  bool iconWanted = Wanted(names, "icon-data") || Wanted(names, "x-vantorel-icon-file");
  if (const ItemIcon* icon = iconWanted ? icons_.Find(node.icon) : nullptr) {
    add("icon-data",
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, icon->png.data(), icon->png.size(), 1));
    if (!icon->file.empty()) add("x-vantorel-icon-file", g_variant_new_string(icon->file.c_str()));
  }
  return g_variant_builder_end(&props);
}

GVariant* MenuExport::Layout(const Node& node, int depth, const gchar* const* names,
                             size_t* items) {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  // The asked node's own items always come; deeper ones while the reply has room.
  bool first = *items == 0;
  // Depth 0 sends the node alone. The first node's children are always counted; after that a level
  // is added only if the total stays within kMaxLayoutItems. For example, with 19990 items
  // counted, a node with 20 children is sent without them.
  if (depth != 0 && (first || *items + node.children.size() <= kMaxLayoutItems)) {
    *items += node.children.size();
    for (int32_t child : node.children) {
      // Child ids that the tree does not find are skipped rather than failing the reply.
      if (const Node* item = tree_->Find(child))
        g_variant_builder_add(&children, "v", Layout(*item, depth - 1, names, items));
    }
  }
  // The @ form consumes the floating properties dictionary, and g_variant_new ends the children
  // builder.
  return g_variant_new("(i@a{sv}av)", node.id, Properties(node, names), &children);
}

bool MenuExport::AboutToShow(int32_t id) {
  // Nothing is filled, no signal is sent and the revision stays the same when Fill returns false.
  if (!session_.Fill(*tree_, id)) return false;
  // Raised before the signal, so the next GetLayout reply carries the revision that the signal
  // announced.
  ++revision_;
  g_dbus_connection_emit_signal(bus_, nullptr, path_.c_str(), "com.canonical.dbusmenu",
                                "LayoutUpdated", g_variant_new("(ui)", revision_, id), nullptr);
  return true;
}

bool MenuExport::Event(int32_t id, const char* event, GVariant* data) {
  if (!tree_->Find(id)) return false;
  if (g_str_equal(event, "clicked")) {
    guint32 modifiers = 0;
    // The click's data may come wrapped in one more variant or bare; only a uint32 inside it sets
    // modifiers, and anything else leaves 0.
    GVariant* inner = data && g_variant_is_of_type(data, G_VARIANT_TYPE_VARIANT)
                          ? g_variant_get_variant(data)
                          : (data ? g_variant_ref(data) : nullptr);
    if (inner && g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32))
      modifiers = g_variant_get_uint32(inner);
    if (inner) g_variant_unref(inner);
    if (actions_.choose) actions_.choose(id, modifiers);
  } else if (g_str_equal(event, "opened")) {
    // An opened event fills the submenu as an AboutToShow call would.
    AboutToShow(id);
  } else if (g_str_equal(event, "closed") && id == 0) {
    if (actions_.close) actions_.close();
  }
  return true;
}

void MenuExport::OnCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                        const gchar* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<MenuExport*>(data);
  // Lives until OnCall returns, so every branch below runs under the watchdog.
  WatchedRequest watched(self->watchdog_);
  if (self->actions_.used) self->actions_.used();
  auto unknown = [&](int32_t id) {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                          "No item %d in this menu", id);
  };
  // A large menu's layout asked for by a client that has since left (queued before it went)
  // would keep every other client waiting for nothing.
  if (self->tree_->size() > kCheckCallerItems && g_str_equal(method, "GetLayout") &&
      self->actions_.callerLeft && self->actions_.callerLeft(sender)) {
    // callerLeft makes a blocking bus call, so it is asked only for GetLayout on trees larger than
    // kCheckCallerItems.
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_FAILED,
                                          "The client left");
    return;
  }
  if (g_str_equal(method, "GetLayout")) {
    gint32 parent = 0, depth = -1;
    const gchar** names = nullptr;
    // ^a&s gives a NULL-terminated array whose strings point into parameters; only the array
    // itself is freed later with g_free.
    g_variant_get(parameters, "(ii^a&s)", &parent, &depth, &names);
    const Node* node = self->tree_->Find(parent);
    if (node) {
      // A negative depth asks for all levels; both it and anything above kMaxLayoutLevels become
      // 12, so -1 and 30 each give 12.
      if (depth < 0 || depth > kMaxLayoutLevels) depth = kMaxLayoutLevels;
      // Starting at zero makes Layout treat the asked node as first, so its own children always
      // come.
      size_t items = 0;
      GVariant* layout = self->Layout(*node, depth, names, &items);
      g_dbus_method_invocation_return_value(
          invocation, g_variant_new("(u@(ia{sv}av))", self->revision_, layout));
    } else {
      unknown(parent);
    }
    g_free(names);
  } else if (g_str_equal(method, "GetGroupProperties")) {
    GVariant* ids = nullptr;
    const gchar** names = nullptr;
    // @ai keeps ids as a variant whose fixed array is read in place; ids is released only after
    // the reply because list points into it.
    g_variant_get(parameters, "(@ai^a&s)", &ids, &names);
    GVariantBuilder out;
    g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
    gsize count = 0;
    const gint32* list =
        static_cast<const gint32*>(g_variant_get_fixed_array(ids, &count, sizeof(gint32)));
    for (gsize i = 0; i < count; ++i) {
      // Unknown ids are left out of the reply, not reported.
      if (const Node* node = self->tree_->Find(list[i]))
        g_variant_builder_add(&out, "(i@a{sv})", node->id, self->Properties(*node, names));
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &out));
    g_variant_unref(ids);
    g_free(names);
  } else if (g_str_equal(method, "GetProperty")) {
    gint32 id = 0;
    const gchar* name = nullptr;
    g_variant_get(parameters, "(i&s)", &id, &name);
    const Node* node = self->tree_->Find(id);
    GVariant* value = nullptr;
    if (node) {
      // Asking Properties for this one name avoids building the others; a property the node lacks
      // gives nullptr and then an InvalidArgs error.
      const gchar* names[] = {name, nullptr};
      // Properties returns a floating variant; sinking it gives a reference that the unref below
      // releases.
      GVariant* props = g_variant_ref_sink(self->Properties(*node, names));
      value = g_variant_lookup_value(props, name, nullptr);
      g_variant_unref(props);
    }
    if (value) {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
      g_variant_unref(value);
    } else {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                            "No property %s of item %d", name, id);
    }
  } else if (g_str_equal(method, "AboutToShow")) {
    gint32 id = 0;
    g_variant_get(parameters, "(i)", &id);
    // Sends the error and leaves OnCall in one step.
    if (!self->tree_->Find(id)) return unknown(id);
    // Filled before the answer, so the layout the client asks for next holds the items.
    gboolean updated = self->AboutToShow(id);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", updated));
  } else if (g_str_equal(method, "AboutToShowGroup")) {
    GVariant* ids = nullptr;
    g_variant_get(parameters, "(@ai)", &ids);
    GVariantBuilder updated, errors;
    g_variant_builder_init(&updated, G_VARIANT_TYPE("ai"));
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    gsize count = 0;
    const gint32* list =
        static_cast<const gint32*>(g_variant_get_fixed_array(ids, &count, sizeof(gint32)));
    // Unknown ids go to the error list; found ids that needed no filling appear in neither list.
    for (gsize i = 0; i < count; ++i) {
      if (!self->tree_->Find(list[i])) {
        g_variant_builder_add(&errors, "i", list[i]);
      } else if (self->AboutToShow(list[i])) {
        g_variant_builder_add(&updated, "i", list[i]);
      }
    }
    g_variant_unref(ids);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(aiai)", &updated, &errors));
  } else if (g_str_equal(method, "Event")) {
    gint32 id = 0;
    const gchar* event = nullptr;
    GVariant* payload = nullptr;
    guint32 timestamp = 0;
    g_variant_get(parameters, "(i&svu)", &id, &event, &payload, &timestamp);
    // Copied before replying, since the reply gives up the invocation that holds parameters, which
    // event points into.
    std::string name = event;
    // Answered first: a choice may open windows, and the client need not wait for them.
    if (self->tree_->Find(id)) {
      g_dbus_method_invocation_return_value(invocation, nullptr);
      self->Event(id, name.c_str(), payload);
    } else {
      unknown(id);
    }
    // g_variant_get gave the payload its own reference, so it is released on both paths.
    g_variant_unref(payload);
  } else if (g_str_equal(method, "EventGroup")) {
    GVariantIter* events = nullptr;
    g_variant_get(parameters, "(a(isvu))", &events);
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    struct Pending {
      gint32 id;
      std::string name;
      GVariant* data;
    };
    // Events are collected first so the reply, with the unknown ids, goes out before any choice
    // runs, as with Event.
    std::vector<Pending> pending;
    gint32 id = 0;
    const gchar* event = nullptr;
    GVariant* payload = nullptr;
    guint32 timestamp = 0;
    while (g_variant_iter_next(events, "(i&svu)", &id, &event, &payload, &timestamp)) {
      if (self->tree_->Find(id)) {
        // The event name is copied into the entry, and the payload's reference moves there until
        // its Event has run.
        pending.push_back({id, event, payload});
      } else {
        g_variant_builder_add(&errors, "i", id);
        g_variant_unref(payload);
      }
    }
    g_variant_iter_free(events);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ai)", &errors));
    for (auto& p : pending) {
      self->Event(p.id, p.name.c_str(), p.data);
      g_variant_unref(p.data);
    }
  } else {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                          "No method %s", method);
  }
}

GVariant* MenuExport::OnGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                    const gchar* property, GError** error, gpointer) {
  // All four values are fixed: protocol version 3, left-to-right text, normal status and an empty
  // icon theme path, since icons travel as icon-data.
  if (g_str_equal(property, "Version")) return g_variant_new_uint32(3);
  if (g_str_equal(property, "TextDirection")) return g_variant_new_string("ltr");
  if (g_str_equal(property, "Status")) return g_variant_new_string("normal");
  if (g_str_equal(property, "IconThemePath")) return g_variant_new_strv(nullptr, 0);
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", property);
  return nullptr;
}

}  // namespace desktop::menu_service
