// The plug-in's Finder requests, carried out by the menu service, reach the person's own file
// manager when one owns org.freedesktop.FileManager1 on the session bus.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <HostItems.h>
#include "tests/support/menu_service_fixture.h"

namespace {

namespace fs = std::filesystem;
using vantorel::hosts::MenuItem;

// Each of the three methods takes a list of URIs and a startup id and returns nothing; only this
// one interface is registered, as `interfaces[0]`.
constexpr const char* kFileManagerXml = R"xml(
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowFolders"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
    <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
    <method name="ShowItemProperties"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>)xml";

// A file manager on the bus that notes what it was asked to show.
class FakeFileManager {
 public:
  explicit FakeFileManager(GDBusConnection* bus) : bus_(bus) {
    node_ = g_dbus_node_info_new_for_xml(kFileManagerXml, nullptr);
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
          const gchar** uris = nullptr;
          const gchar* startup = nullptr;
          g_variant_get(parameters, "(^a&s&s)", &uris, &startup);
          for (const gchar** u = uris; u && *u; ++u)
            static_cast<FakeFileManager*>(self)->calls.push_back(std::string(method) + " " + *u);
          g_free(uris);
          // A null value sends the empty reply that methods without out-arguments need.
          g_dbus_method_invocation_return_value(invocation, nullptr);
        },
        nullptr,
        nullptr,
        {}};
    // `this` is the handler's user data, so the object must stay alive until the destructor
    // unregisters it.
    registration_ =
        g_dbus_connection_register_object(bus_, "/org/freedesktop/FileManager1",
                                          node_->interfaces[0], &vtable, this, nullptr, nullptr);
    // Flag 4 is DO_NOT_QUEUE. If another owner holds the name, the request fails instead of
    // waiting in line. The reply is dropped unread, so that failure shows up only as `Gets`
    // returning false.
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.freedesktop.FileManager1", 4u),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
  }
  ~FakeFileManager() {
    // Unregistering comes before freeing `node_`, because the registration uses its interface
    // info.
    g_dbus_connection_unregister_object(bus_, registration_);
    g_dbus_node_info_unref(node_);
  }
  // Serves the bus until it was asked for `call` (a minute at most).
  bool Gets(const std::string& call) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
      for (const auto& c : calls)
        if (c == call) return true;
      // Calls are dispatched only while this thread iterates the default context. Each pass checks
      // what has arrived, then pumps once without blocking.
      g_main_context_iteration(nullptr, FALSE);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Entries are "Method uri", in the order they arrived.
  std::vector<std::string> calls;

 private:
  GDBusConnection* bus_;
  GDBusNodeInfo* node_ = nullptr;
  guint registration_ = 0;
};

class DesktopFinder : public tb::test::MenuServiceFixture {
 protected:
  void SetUp() override {
    MenuServiceFixture::SetUp();
    // "Projects" holds a file, so it appears as a folder item with a submenu.
    fs::create_directories(folder_ / "Projects");
    tb::test::WriteText(folder_ / "Projects" / "plan.txt", "plan");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
  }
  // Chooses the folder item "Projects" of the plug-in's menu on the folder.
  void ChooseProjects() {
    MenuItem root;
    ASSERT_TRUE(client_->Open({folder_.string()}, 0, 1, 1000, &root));
    const MenuItem* plugin = Child(root, "Vantorel");
    ASSERT_NE(plugin, nullptr);
    const MenuItem* projects = Child(*plugin, "Projects");
    ASSERT_NE(projects, nullptr);
    // The question must match the one `Open` used (the folder, modifiers 0), or the choice would
    // not refer to this menu.
    ASSERT_TRUE(ChooseIn({{folder_.string()}, 0}, root, projects->id, 0));
  }
};

TEST_F(DesktopFinder, AFolderOpensInThePersonsFileManager) {
  StartBus();
  // The bus must exist first, and the fake must own the name before the choice is forwarded to it.
  FakeFileManager manager(bus_.connection());
  ChooseProjects();
  std::string uri = "file://" + tb::files::EscapedPath((folder_ / "Projects").string());
  EXPECT_TRUE(manager.Gets("ShowFolders " + uri));
  EXPECT_TRUE(JournalGets("open " + (folder_ / "Projects").string()));
}

}  // namespace
