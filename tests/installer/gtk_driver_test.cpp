// The Installer on a display: started with VANTOREL_DRIVER=gtk, the built Installer.app shows
// its window (the toolbox loads its GTK driver module and draws the windows made before the
// loop started) with the nib's menu bar, whose items and keys run the Installer's commands.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include <GtkDriver.h>
#include <ScreenDriver.h>
#include "tests/installer/installer_fixture.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/screen_menus.h"

namespace installer_test {
namespace {

bool Have(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Starts a program with the environment given, its output going to `log`.
pid_t Start(const std::string& command, const std::string& log) {
  std::string line = "exec " + command + " >'" + log + "' 2>&1";
  pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// A shell command's output.
std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
    pclose(pipe);
  }
  return text;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

class GtkInstaller : public InstallerTest {
 protected:
  // An X server of its own, or why there is none.
  std::string StartServer() {
    if (!Have("Xvfb") || !Have("xdotool")) return "Xvfb or xdotool is missing";
    display_ = server_.Start();
    if (display_.empty()) return "Xvfb ended at start";
    return "";
  }
  void TearDown() override {
    Stop(installer_);
    server_.Stop();
    InstallerTest::TearDown();
  }
  // The built Installer.app under the GTK driver; true once its main window is on the display,
  // false when the Installer ended without showing it or did not show it in minutes (what it
  // and the display were doing is then part of the failure).
  bool StartInstallerApp() {
    std::filesystem::path app =
        std::filesystem::path(VANTOREL_DISTRIBUTION) / "Installer.app/Contents/MacOS/Installer";
    installer_ =
        Start("env DISPLAY=" + display_ + " VANTOREL_DRIVER=gtk '" + app.string() + "'", log());
    bool shown =
        WhileInstallerRuns([&] { return X("search --onlyvisible --name '^Vantorel Installer$'"); });
    if (!shown) ADD_FAILURE() << Report();
    return shown;
  }
  std::string log() const { return (root() / "installer.log").string(); }
  // What the Installer printed, the windows on the display and, while it runs, its threads'
  // states and stacks.
  std::string Report() {
    std::string report = "Installer's output:\n" + Output("cat '" + log() + "'");
    report +=
        "windows on " + display_ + ":\n" +
        Output("DISPLAY=" + display_ + " timeout 10 xdotool search --name '' getwindowname %@");
    if (installer_ > 0) {
      std::string task = "/proc/" + std::to_string(installer_) + "/task";
      report +=
          "the Installer's threads:\n" + Output("for t in " + task +
                                                "/*; do grep -h '^State' $t/status; cat $t/wchan; "
                                                "echo; cat $t/stack; done");
    } else {
      report += "the Installer ended with wait status " + std::to_string(ended_) + "\n";
    }
    return report;
  }
  // Tries `done` until it holds (true), the Installer has ended or a limit far past a start on
  // a loaded machine has passed (false).
  bool WhileInstallerRuns(const std::function<bool()>& done) {
    constexpr int kLimitTries = 2400;  // two minutes
    for (int tries = 0; !done(); ++tries) {
      if (tries == kLimitTries) return false;
      int status = 0;
      if (waitpid(installer_, &status, WNOHANG) == installer_) {
        installer_ = 0;
        ended_ = status;
        return false;
      }
      usleep(50000);
    }
    return true;
  }
  bool X(const std::string& xdotool) {
    return std::system(("DISPLAY=" + display_ + " timeout 10 xdotool " + xdotool + " >/dev/null")
                           .c_str()) == 0;
  }

  std::string display_;
  screentest::Xvfb server_;
  pid_t installer_ = 0;
  int ended_ = -1;  // the Installer's wait status once it has ended
};

TEST_F(GtkInstaller, ShowsTheMainWindowOnTheDisplay) {
  std::string why = StartServer();
  if (!why.empty()) GTEST_SKIP() << why;
  EXPECT_TRUE(StartInstallerApp()) << "no visible window \"Vantorel Installer\" on " << display_;
}

TEST_F(GtkInstaller, CtrlQFromTheMenuBarEndsTheInstaller) {
  std::string why = StartServer();
  if (!why.empty()) GTEST_SKIP() << why;
  ASSERT_TRUE(StartInstallerApp());
  // The keys go to the window under the pointer (once it is mapped there).
  ASSERT_TRUE(WhileInstallerRuns([&] {
    return X("search --onlyvisible --name '^Vantorel Installer$' mousemove --window %1 100 100");
  }));
  ASSERT_TRUE(X("key ctrl+q"));
  EXPECT_FALSE(WhileInstallerRuns([] { return false; }));  // returns once it has ended
  ASSERT_EQ(installer_, 0) << "still running after Ctrl+Q\n" << Report();
  EXPECT_TRUE(WIFEXITED(ended_) && WEXITSTATUS(ended_) == 0);
}

// The Installer's own start-up in this process, drawn by the GTK driver: the menu bar is the
// nib's, and choosing About from it presents the About box, which dims the Install menu.
TEST_F(InstallerTest, TheMenuBarIsTheNibsAndItsAboutItemShowsTheAboutBox) {
  screentest::Screen screen;
  std::string why = screen.Start();
  if (!why.empty()) GTEST_SKIP() << "no screen for GTK: " << why;
  tb::drivers::gtk::Driver driver;
  StartInstaller();
  tb::drivers::SetScreenDriver(&driver);
  GtkWidget* bar = driver.MenuBarWidget(gMoveWindow);
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(screentest::PumpUntil([&] { return gtk_widget_get_mapped(bar); }));
  screentest::PumpUntil([] { return false; }, 0.3);
  EXPECT_THAT(screentest::Texts(bar), ::testing::ElementsAre("Installer", "Install"));

  int x = 0, y = 0;
  GtkWidget* title = screentest::ItemNamed(bar, "Installer");
  ASSERT_TRUE(screentest::CenterOf(title, &x, &y));
  screentest::Click(x, y, 1);
  GtkWidget* menu = nullptr;
  ASSERT_TRUE(screentest::PumpUntil([&] {
    menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(title));
    return menu && gtk_widget_get_mapped(menu);
  }));
  EXPECT_THAT(screentest::Texts(menu),
              ::testing::ElementsAre("About Vantorel Installer", "", "Quit Installer"));
  // The click waits for the item to be under the pointer: a loaded machine may still be
  // placing the menu when it maps.
  GtkWidget* about = screentest::ItemNamed(menu, "About Vantorel Installer");
  ASSERT_TRUE(screentest::PumpUntil([&] {
    if (!screentest::CenterOf(about, &x, &y)) return false;
    screentest::MoveTo(x, y);
    return gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(menu)) == about;
  }));
  screentest::RunTool({"xdotool", "click", "1"});
  EXPECT_TRUE(screentest::PumpUntil([] { return IsWindowVisible(gAboutWindow); }));
  EXPECT_TRUE(screentest::PumpUntil(
      [&] { return !gtk_widget_get_sensitive(screentest::ItemNamed(bar, "Install")); }));
  tb::drivers::SetScreenDriver(nullptr);
}

}  // namespace
}  // namespace installer_test
