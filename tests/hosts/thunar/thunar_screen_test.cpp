// The Thunar extension in a real Thunar on its own X server: the plug-in's item in Thunar's
// menus, its submenus, and choices from them.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>

#include "desktop/browser/browser.h"
#include "tests/hosts/thunar/thunar_fixture.h"

namespace {

namespace fs = std::filesystem;
using screentest::atspi::Node;
using vantorel::thunar::test::Thunar;

// The item is in the folder's menu, its submenu lists the folder in catalog order, and the
// subfolder's items were read ahead (two levels).
TEST_F(Thunar, FolderMenuHasThePluginsSubmenuInCatalogOrder) {
  Node item = OpenFolderMenu();
  ASSERT_TRUE(item) << "no Vantorel item in Thunar's menu";
  std::vector<std::string> expected;
  for (const auto& entry : desktop::browser::ListFolder(folder_.string()))
    expected.push_back(entry.name);
  std::vector<std::string> listed;
  for (const Node& child : item.Children())
    if (std::find(expected.begin(), expected.end(), child.Name()) != expected.end())
      listed.push_back(child.Name());
  EXPECT_EQ(listed, expected);
  Node inner = screentest::atspi::MenuEntry(item, "Inner", false);
  ASSERT_TRUE(inner);
  EXPECT_TRUE(screentest::atspi::MenuEntry(inner, "deep.txt", false));
  // For the README: the submenu as a person sees it.
  if (PointAt(item) &&
      screentest::atspi::WaitFor([&] { return screentest::atspi::MenuEntry(item, "beta.txt"); }))
    screentest::Screenshot("thunar-menu.png");
}

TEST_F(Thunar, PointingAtASubfolderShowsItsItems) {
  Node inner = PointAtInner();
  ASSERT_TRUE(inner) << "the plug-in's submenu did not show, or not its subfolder";
  EXPECT_TRUE(
      screentest::atspi::WaitFor([&] { return screentest::atspi::MenuEntry(inner, "deep.txt"); }));
}

TEST_F(Thunar, ThePreferencesCommandOpensThePreferencesWindow) {
  Node prefs = ShowPluginMenu();
  ASSERT_TRUE(prefs);
  ASSERT_TRUE(ClickOn(prefs));
  EXPECT_TRUE(screentest::atspi::WaitFor(
      [] { return screentest::atspi::ServiceWindow("Vantorel Preferences"); }, 60))
      << "no preferences window";
}

// GTK menus never activate an entry that has a submenu: a folder, which can be chosen itself
// (opened; with Ctrl its information), comes again at the top of its own submenu.
TEST_F(Thunar, AFolderCanBeChosenFromTheTopOfItsSubmenu) {
  Node inner = PointAtInner();
  ASSERT_TRUE(inner) << "the plug-in's submenu did not show, or not its subfolder";
  // The entry without a submenu of its own, not the folder's entry holding it.
  Node self = screentest::atspi::WaitFor([&] {
    return screentest::atspi::Find(inner, [](const Node& n) {
      return n.Role() == ATSPI_ROLE_MENU_ITEM && n.Name() == "Inner" && n.Showing();
    });
  });
  ASSERT_TRUE(self);
  ASSERT_TRUE(ClickOn(self));
  EXPECT_TRUE(JournalGets("open " + (folder_ / "Inner").string()));
}

TEST_F(Thunar, ChoosingADocumentOpensIt) {
  Node prefs = ShowPluginMenu();
  ASSERT_TRUE(prefs);
  Node item = screentest::atspi::MenuEntry(app_, "Vantorel");
  Node beta = screentest::atspi::MenuEntry(item, "beta.txt");
  ASSERT_TRUE(beta);
  ASSERT_TRUE(ClickOn(beta));
  EXPECT_TRUE(JournalGets("open " + (folder_ / "beta.txt").string()));
}

// The service dies with the menu open (a plug-in crashed it, or it ended idle): choosing from
// the menu starts the next one, which carries the choice out; Thunar goes on, and its next menu
// has the item again.
TEST_F(Thunar, KillingTheServiceWhileTheMenuIsOpenLeavesThunarWorking) {
  Node prefs = ShowPluginMenu();
  ASSERT_TRUE(prefs);
  pid_t service = ServicePid();
  ASSERT_GT(service, 0);
  kill(service, SIGKILL);
  Node item = screentest::atspi::MenuEntry(app_, "Vantorel");
  Node beta = screentest::atspi::MenuEntry(item, "beta.txt");
  ASSERT_TRUE(beta);
  ASSERT_TRUE(ClickOn(beta));
  EXPECT_TRUE(JournalGets("open " + (folder_ / "beta.txt").string()));
  EXPECT_TRUE(ThunarRuns());
  EXPECT_TRUE(OpenFolderMenu()) << "Thunar's next menu came without the item";
  EXPECT_TRUE(ThunarRuns());
  EXPECT_NE(ServicePid(), service);
}

// A service that answers late (starting, or reading a big folder): Thunar cannot be told that
// the items changed, so the menu that could not wait has the plug-in's item as it last read,
// opening the service's own pop-up of the folder once the service answers.
TEST_F(Thunar, TheItemOfAMenuTheServiceAnswersLateForOpensItsPopUp) {
  ASSERT_TRUE(OpenFolderMenu());
  screentest::PressKey("Escape");
  ASSERT_TRUE(GoTo(folder_ / "Inner"));
  pid_t service = ServicePid();
  ASSERT_GT(service, 0);
  kill(service, SIGSTOP);
  Node item = OpenFolderMenu();
  kill(service, SIGCONT);
  ASSERT_TRUE(item) << "the menu that could not wait has no item";
  EXPECT_EQ(item.Role(), ATSPI_ROLE_MENU_ITEM) << "the answer came in time after all";
  ASSERT_TRUE(ClickOn(item));
  Node chosen = screentest::atspi::WaitFor(
      [] { return screentest::atspi::ServiceMenuEntry("deep.txt"); }, 60);
  ASSERT_TRUE(chosen) << "no pop-up of the service's own";
  ASSERT_TRUE(ClickOn(chosen));
  EXPECT_TRUE(JournalGets("open " + (folder_ / "Inner" / "deep.txt").string()));
  EXPECT_TRUE(ThunarRuns());
}

// A folder with more items than the extension reads ahead: the item opens the service's own
// pop-up menu at the pointer, filled as the person points, and a choice there is carried out.
TEST_F(Thunar, ABigFolderOpensTheServicesOwnPopUp) {
  for (int i = 0; i < 400; ++i) tb::test::WriteText(folder_ / ("file " + std::to_string(i)), "x");
  Node item = OpenFolderMenu();
  ASSERT_TRUE(item);
  EXPECT_EQ(item.Role(), ATSPI_ROLE_MENU_ITEM) << "read ahead past the budget";
  ASSERT_TRUE(ClickOn(item));
  Node chosen =
      screentest::atspi::WaitFor([] { return screentest::atspi::ServiceMenuEntry("file 0"); }, 60);
  ASSERT_TRUE(chosen) << "no pop-up of the service's own";
  ASSERT_TRUE(ClickOn(chosen));
  EXPECT_TRUE(JournalGets("open " + (folder_ / "file 0").string()));
  EXPECT_TRUE(ThunarRuns());
}

}  // namespace
