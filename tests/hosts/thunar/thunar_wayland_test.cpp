// The Thunar extension in Thunar running as a Wayland client of a compositor with no X server
// anywhere: the item in Thunar's menu and a choice from its submenu, as on X.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "tests/hosts/thunar/thunar_fixture.h"
#include "tests/support/file_manager_screen.h"
#include "tests/support/wayland_screen.h"

namespace {

namespace fs = std::filesystem;
using screentest::atspi::Node;
using vantorel::thunar::test::Thunar;

std::string TextOf(const Node& node) {
  AtspiText* text = atspi_accessible_get_text_iface(node.get());
  if (!text) return "";
  gchar* chars = atspi_text_get_text(text, 0, -1, nullptr);
  std::string out = chars ? chars : "";
  g_free(chars);
  g_object_unref(text);
  return out;
}

class ThunarOnWayland : public Thunar {
 protected:
  std::string StartScreen() override { return wayland_.Start(); }
  void StopScreen() override { wayland_.Stop(); }
  void Type(const std::string& text) override { wayland_.Type(text); }

  // A menu's place on a Wayland screen is the compositor's to choose, and GTK tells AT-SPI only
  // places within each menu's own surface: menus are driven with the keyboard, as a person may.
  static bool SelectByKeys(const Node& entry) {
    return screentest::fm::FileManager::SelectByKeys(entry);
  }

  // Only the compositor knows where a menu is on a Wayland screen: the pointer goes down the
  // column right of the plug-in's item, where its submenu shows, until the entry lights up
  // under it, as a person's eye finds it.
  bool FindByPointing(const Node& entry, int* x, int* y) {
    int right = 0;
    if (!PluginItemRight(&right)) return false;
    *x = right + 40;
    if (entry.Has(ATSPI_STATE_SELECTED)) return false;  // lit up by the keyboard: not found so
    for (*y = 4; *y < 800; *y += 6) {
      screentest::MoveTo(*x, *y);
      if (screentest::PumpUntil([&] { return entry.Has(ATSPI_STATE_SELECTED); }, 0.05)) return true;
    }
    return false;
  }
  // The plug-in's item's right edge on the screen: its menu opened at the pointer, where
  // OpenFolderMenu clicked, and GTK gives its place within the menu.
  bool PluginItemRight(int* right) {
    Node item = screentest::atspi::MenuEntry(app_, "Vantorel");
    AtspiComponent* component = item ? atspi_accessible_get_component_iface(item.get()) : nullptr;
    if (!component) return false;
    AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_WINDOW, nullptr);
    g_object_unref(component);
    int x = 0, y = 0;
    bool found = r && window_.Center(&x, &y);
    if (found) *right = x + kMenuClickOffset + r->x + r->width;
    g_free(r);
    return found;
  }

  // The entry of the plug-in's submenu named `name`, the submenu opened with the keyboard
  // from the folder's menu.
  Node ShowInPluginMenu(const std::string& name) {
    Node item = OpenFolderMenu();
    if (!item || !SelectByKeys(item)) return {};
    screentest::PressKey("Right");
    return screentest::atspi::WaitFor([&] { return screentest::atspi::MenuEntry(item, name); });
  }
  // The same entry, selected with the keyboard.
  Node SelectInPluginMenu(const std::string& name) {
    Node entry = ShowInPluginMenu(name);
    return entry && SelectByKeys(entry) ? entry : Node{};
  }

  screentest::WaylandScreen wayland_;
};

TEST_F(ThunarOnWayland, TheItemIsInTheMenuAndADocumentChosenOpens) {
  ASSERT_EQ(getenv("DISPLAY"), nullptr);
  ASSERT_TRUE(SelectInPluginMenu("beta.txt")) << "no item in the menu, or no submenu";
  wayland_.Screenshot("thunar-wayland-menu.png");
  screentest::PressKey("Return");
  EXPECT_TRUE(JournalGets("open " + (folder_ / "beta.txt").string()));
  EXPECT_TRUE(ThunarRuns());
}

// A subfolder past what the extension reads ahead cannot pop the service's menu up at the
// pointer over Thunar's window, as on X: it opens, as choosing a folder does.
TEST_F(ThunarOnWayland, AFolderPastTheBudgetOpens) {
  fs::create_directories(folder_ / "Many");
  for (int i = 0; i < 400; ++i)
    tb::test::WriteText(folder_ / "Many" / ("file " + std::to_string(i)), "x");
  ASSERT_TRUE(SelectInPluginMenu("Many"));
  screentest::PressKey("Return");
  EXPECT_TRUE(JournalGets("open " + (folder_ / "Many").string()));
  EXPECT_TRUE(ThunarRuns());
}

// Ctrl held while choosing is Command: the document's information shows, in a window of the
// service's own on the Wayland screen, and takes what the person types there.
TEST_F(ThunarOnWayland, CtrlChoosingShowsTheInformationWindowWhichTakesTyping) {
  Node beta = ShowInPluginMenu("beta.txt");
  ASSERT_TRUE(beta);
  // GTK's menus take Return with no modifier only: Ctrl-click, once the pointer finds the entry.
  int x = 0, y = 0;
  ASSERT_TRUE(FindByPointing(beta, &x, &y)) << "the entry is nowhere under the pointer";
  wayland_.KeyDown("ctrl");
  screentest::Click(x, y, 1);
  Node info = screentest::atspi::WaitFor(
      [] { return screentest::atspi::ServiceWindow("Item Information"); }, 60);
  wayland_.KeyUp("ctrl");
  ASSERT_TRUE(info) << "no information window; journal: " << testing::PrintToString(JournalLines());
  // The name field, the one showing the name, reached with Tab as a person may.
  Node field = screentest::atspi::WaitFor([&] {
    return screentest::atspi::Find(info, [](const Node& n) {
      return n.Role() == ATSPI_ROLE_TEXT && n.Has(ATSPI_STATE_EDITABLE) && TextOf(n) == "beta.txt";
    });
  });
  ASSERT_TRUE(field) << "no name field";
  bool focused = false;
  for (int tab = 0; tab < 30 && !focused; ++tab) {
    focused = screentest::PumpUntil([&] { return field.Has(ATSPI_STATE_FOCUSED); }, 0.3);
    if (!focused) screentest::PressKey("Tab");
  }
  wayland_.Screenshot("thunar-wayland-info.png");
  ASSERT_TRUE(focused) << "the name field never takes the keyboard";
  screentest::PressKey("ctrl+a");
  wayland_.Type("renamed.txt");
  screentest::PressKey("Return");
  EXPECT_TRUE(screentest::PumpUntil([&] { return fs::exists(folder_ / "renamed.txt"); }, 30));
  EXPECT_FALSE(fs::exists(folder_ / "beta.txt"));
}

}  // namespace
