// The menus the service publishes read in a standard DBusMenu importer (libdbusmenu-glib's
// client, as desktop panels and the Qt importer's peers use), not only in our own client.
#include <gtest/gtest.h>
#include <libdbusmenu-glib/client.h>

#include <chrono>
#include <string>

#include "tests/support/menu_service_fixture.h"

namespace {

using vantorel::hosts::MenuItem;

// The child whose label reads `label` (mnemonics as DBusMenu writes them).
DbusmenuMenuitem* ChildLabelled(DbusmenuMenuitem* parent, const std::string& label) {
  if (!parent) return nullptr;
  for (GList* c = dbusmenu_menuitem_get_children(parent); c; c = c->next) {
    auto* item = static_cast<DbusmenuMenuitem*>(c->data);
    const gchar* text = dbusmenu_menuitem_property_get(item, DBUSMENU_MENUITEM_PROP_LABEL);
    if (text && label == text) return item;
  }
  return nullptr;
}

class DbusmenuImporter : public tb::test::MenuServiceFixture {};

TEST_F(DbusmenuImporter, ReadsTheMenuLevelByLevel) {
  unsetenv("DISPLAY");
  tb::test::WriteText(folder_ / "my_notes.txt", "notes");
  std::filesystem::create_directories(folder_ / "Inner");
  tb::test::WriteText(folder_ / "Inner" / "deep.txt", "deep");
  StartBus();
  MenuItem root;
  ASSERT_TRUE(client_->Open({folder_.string()}, 0, 2, 1000, &root));
  DbusmenuClient* importer = dbusmenu_client_new("org.vantorel.Menus", client_->menuPath().c_str());
  DbusmenuMenuitem* inner = nullptr;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!inner && std::chrono::steady_clock::now() < end) {
    g_main_context_iteration(nullptr, FALSE);
    DbusmenuMenuitem* plugin = ChildLabelled(dbusmenu_client_get_root(importer), "Vantorel");
    DbusmenuMenuitem* folder = ChildLabelled(plugin, "Inner");
    if (ChildLabelled(folder, "deep.txt") && ChildLabelled(plugin, "my__notes.txt")) inner = folder;
  }
  EXPECT_NE(inner, nullptr) << "the importer never read the subfolder's items";
  if (inner) {
    EXPECT_STREQ(dbusmenu_menuitem_property_get(inner, DBUSMENU_MENUITEM_PROP_CHILD_DISPLAY),
                 DBUSMENU_MENUITEM_CHILD_DISPLAY_SUBMENU);
  }
  g_object_unref(importer);
}

}  // namespace
