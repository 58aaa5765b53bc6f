// Thunar with the build's extension on a screen and session bus of the test's own, driven as a
// person would, its menu read through AT-SPI.
//
// Debian's Thunar looks for extensions only in its own folder (it is built to ignore
// THUNARX_DIRS), so Thunar runs in a mount namespace of its own where the build's extension
// folder stands in for that one; nothing is installed. A user other than root gets the mount
// namespace through a user namespace.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "tests/support/atspi_tree.h"
#include "tests/support/menu_service_fixture.h"
#include "tests/support/screen_fixture.h"

namespace vantorel::thunar::test {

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
    std::string why = StartScreen();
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
    StopScreen();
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

  // How far right of and below the window's middle the folder's menu is opened, and so placed.
  static constexpr int kMenuClickOffset = 150;

  // Opens the folder's own menu (a right-click on the window's background), trying again while
  // it comes without the plug-in's item: the extension gives up after 200 ms, which a loaded
  // machine's sanitized service may take.
  Node OpenFolderMenu() {
    for (int attempt = 0; attempt < 10; ++attempt) {
      int x = 0, y = 0;
      if (!window_.Center(&x, &y)) return {};
      // Low in the view, below the few items: the folder's background.
      screentest::Click(x + kMenuClickOffset, y + kMenuClickOffset, 1);
      screentest::PressKey("shift+F10");
      Node menu = screentest::atspi::WaitFor(
          [&] { return screentest::atspi::MenuEntry(app_, "Properties..."); });
      if (!menu) continue;
      if (Node item = screentest::atspi::MenuEntry(app_, "Vantorel")) return item;
      screentest::PressKey("Escape");
    }
    return {};
  }

  // Shows `folder` in Thunar's window, typed into its location bar as a person would.
  bool GoTo(const fs::path& folder) {
    screentest::PressKey("ctrl+l");
    Type(folder.string());
    screentest::PressKey("Return");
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

  // The screen Thunar shows on: an X server here, a Wayland one in the Wayland tests.
  virtual std::string StartScreen() { return screen_.Start(); }
  virtual void StopScreen() { screen_.Stop(); }
  virtual void Type(const std::string& text) {
    screentest::RunTool({"xdotool", "type", "--delay", "20", text});
  }

  screentest::Screen screen_;
  std::string namespaceKind_;
  pid_t thunar_ = 0;
  Node app_;
  Node window_;
};

}  // namespace vantorel::thunar::test
