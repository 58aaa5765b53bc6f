// The Thunar extension in a real Thunar on its own X server and session bus, driven as a person
// would (xdotool), its menu read through AT-SPI.
//
// Debian's Thunar looks for extensions only in its own folder (it is built to ignore
// THUNARX_DIRS), so Thunar runs in a mount namespace of its own where the build's extension
// folder stands in for that one; nothing is installed. A user other than root gets the mount
// namespace through a user namespace.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>

#include "desktop/browser/browser.h"
#include "tests/support/atspi_tree.h"
#include "tests/support/menu_service_fixture.h"
#include "tests/support/screen_fixture.h"

namespace {

namespace fs = std::filesystem;
using screentest::atspi::Node;

class Thunar : public tb::test::MenuServiceFixture {
 protected:
  void SetUp() override {
    MenuServiceFixture::SetUp();
    if (!screentest::OnPath("thunar")) GTEST_SKIP() << "Thunar is not installed (scripts/setup.sh)";
    // A mount namespace of Thunar's own: root may make one; anyone else through a user
    // namespace of their own.
    for (const char* kind : {"-m", "-rm"}) {
      if (tb::test::TestingInstalledPackages()) break;  // the package's extension, where it is
      if (screentest::RunTool({"unshare", kind, "--propagation", "private", "true"})) {
        namespaceKind_ = kind;
        break;
      }
    }
    if (namespaceKind_.empty() && !tb::test::TestingInstalledPackages())
      GTEST_SKIP() << "no mount namespace for Thunar's extension folder (unshare -m or -rm)";
    std::string why = screen_.Start();
    if (!why.empty()) GTEST_SKIP() << "no screen: " << why;
    for (const char* name : {"zeta.txt", "Alpha.txt", "beta.txt"})
      tb::test::WriteText(folder_ / name, name);
    fs::create_directories(folder_ / "Inner");
    tb::test::WriteText(folder_ / "Inner" / "deep.txt", "deep");
    // The accessibility bus, for AT-SPI, started on the private bus like the menu service.
    std::vector<fs::path> more;
    fs::path a11y = "/usr/share/dbus-1/services/org.a11y.Bus.service";
    if (fs::exists(a11y)) {
      fs::create_directories(root() / "a11y");
      fs::copy(a11y, root() / "a11y" / a11y.filename());
      more.push_back(root() / "a11y");
    }
    unsetenv("NO_AT_BRIDGE");
    setenv("GTK_MODULES", "", 1);
    StartBus(more);
    if (HasFatalFailure() || IsSkipped()) return;
    // The service is running before the first right-click, as the extension itself sees to in
    // a session (a sanitized service starts slower than the extension waits).
    vantorel::hosts::MenuItem root;
    ASSERT_TRUE(client_->Open({folder_.string()}, 0, 1, 10, &root));
    StartThunar();
  }
  void TearDown() override {
    if (thunar_ > 0) {
      kill(thunar_, SIGKILL);
      waitpid(thunar_, nullptr, 0);
    }
    screen_.Stop();
    MenuServiceFixture::TearDown();
  }

  void StartThunar() {
    std::string extensions = std::string(VANTOREL_BINARY_DIR) + "/thunarx";
    thunar_ = fork();
    if (thunar_ == 0 && tb::test::TestingInstalledPackages()) {
      execlp("thunar", "thunar", folder_.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (thunar_ == 0) {
      // In a user namespace Thunar goes back to the person's own uid once the folder is bound,
      // so that the buses it talks to know it.
      const char* thunar =
          namespaceKind_ == "-m"
              ? "exec thunar \"$2\""
              : "exec unshare -U --map-user=\"$3\" --map-group=\"$4\" thunar \"$2\"";
      std::string script = std::string("mount --bind \"$0\" \"$1\" && ") + thunar;
      std::string uid = std::to_string(getuid()), gid = std::to_string(getgid());
      execlp("unshare", "unshare", namespaceKind_.c_str(), "--propagation", "private", "sh", "-c",
             script.c_str(), extensions.c_str(), THUNARX_EXTENSIONS_DIR, folder_.c_str(),
             uid.c_str(), gid.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    window_ = screentest::atspi::WaitFor(
        [&] {
          app_ = screentest::atspi::Application("thunar");
          return screentest::atspi::Find(app_, [](const Node& n) {
            return n.Role() == ATSPI_ROLE_FRAME && n.Name().find("Work") != std::string::npos;
          });
        },
        60);
    ASSERT_TRUE(window_) << "no Thunar window";
  }

  bool ThunarRuns() { return thunar_ > 0 && waitpid(thunar_, nullptr, WNOHANG) == 0; }

  // Opens the folder's own menu (a right-click on the window's background), trying again while
  // it comes without the plug-in's item: the extension gives up after 200 ms, which a loaded
  // machine's sanitized service may take.
  Node OpenFolderMenu() {
    for (int attempt = 0; attempt < 10; ++attempt) {
      int x = 0, y = 0;
      if (!window_.Center(&x, &y)) return {};
      // Low in the view, below the few items: the folder's background.
      screentest::Click(x + 150, y + 150, 1);
      screentest::RunTool({"xdotool", "key", "shift+F10"});
      Node menu = screentest::atspi::WaitFor(
          [&] { return screentest::atspi::MenuEntry(app_, "Properties..."); });
      if (!menu) continue;
      if (Node item = screentest::atspi::MenuEntry(app_, "Vantorel")) return item;
      screentest::RunTool({"xdotool", "key", "Escape"});
    }
    return {};
  }

  // Shows `folder` in Thunar's window, typed into its location bar as a person would.
  bool GoTo(const fs::path& folder) {
    screentest::RunTool({"xdotool", "key", "ctrl+l"});
    screentest::RunTool({"xdotool", "type", "--delay", "20", folder.string()});
    screentest::RunTool({"xdotool", "key", "Return"});
    window_ = screentest::atspi::WaitFor([&] {
      return screentest::atspi::Find(app_, [&](const Node& n) {
        return n.Role() == ATSPI_ROLE_FRAME && n.Name().starts_with(folder.filename().string());
      });
    });
    return bool(window_);
  }

  // Moves the pointer onto the entry, as a person points at it.
  static bool PointAt(const Node& entry) {
    int x = 0, y = 0;
    if (!entry.Center(&x, &y)) return false;
    screentest::MoveTo(x, y);
    return true;
  }
  static bool ClickOn(const Node& entry) {
    int x = 0, y = 0;
    if (!entry.Center(&x, &y)) return false;
    screentest::Click(x, y, 1);
    return true;
  }
  // The plug-in's submenu shown, with the pointer on its item.
  Node ShowPluginMenu() {
    Node item = OpenFolderMenu();
    if (!item || !PointAt(item)) return {};
    return screentest::atspi::WaitFor(
        [&] { return screentest::atspi::MenuEntry(item, "Vantorel Preferences…"); });
  }
  // The subfolder "Inner"'s entry of the plug-in's submenu, with the pointer on it.
  Node PointAtInner() {
    if (!ShowPluginMenu()) return {};
    Node item = screentest::atspi::MenuEntry(app_, "Vantorel");
    Node inner = screentest::atspi::MenuEntry(item, "Inner");
    return inner && PointAt(inner) ? inner : Node{};
  }

  screentest::Screen screen_;
  std::string namespaceKind_;
  pid_t thunar_ = 0;
  Node app_;
  Node window_;
};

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
      [] {
        Node service = screentest::atspi::Application("vantorel-desktop");
        return screentest::atspi::Find(service, [](const Node& n) {
          return n.Role() == ATSPI_ROLE_FRAME && n.Name() == "Vantorel Preferences" && n.Showing();
        });
      },
      60))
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
  screentest::RunTool({"xdotool", "key", "Escape"});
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
      [] {
        Node service = screentest::atspi::Application("vantorel-desktop");
        return screentest::atspi::MenuEntry(service, "deep.txt");
      },
      60);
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
  Node chosen = screentest::atspi::WaitFor(
      [] {
        Node service = screentest::atspi::Application("vantorel-desktop");
        return screentest::atspi::MenuEntry(service, "file 0");
      },
      60);
  ASSERT_TRUE(chosen) << "no pop-up of the service's own";
  ASSERT_TRUE(ClickOn(chosen));
  EXPECT_TRUE(JournalGets("open " + (folder_ / "file 0").string()));
  EXPECT_TRUE(ThunarRuns());
}

}  // namespace
