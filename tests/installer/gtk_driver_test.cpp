// The built Installer.app shows its window on a display when started with VANTOREL_DRIVER=gtk:
// the toolbox loads its GTK driver module and draws the windows made before the loop started.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/installer/installer_fixture.h"

namespace installer_test {
namespace {

bool Have(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Starts a program with the environment given, detached from the test's output.
pid_t Start(const std::string& command) {
  pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", ("exec " + command + " >/dev/null 2>&1").c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

class GtkInstaller : public InstallerTest {};

TEST_F(GtkInstaller, ShowsTheMainWindowOnTheDisplay) {
  if (!Have("Xvfb") || !Have("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is missing";
  int display = 70 + getpid() % 200;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(display))) ++display;
  std::string name = ":" + std::to_string(display);
  pid_t server = Start("Xvfb " + name + " -screen 0 1024x768x24 -nolisten tcp");
  for (int i = 0; i < 300 && !std::filesystem::exists("/tmp/.X11-unix/X" + name.substr(1)); ++i) {
    usleep(10000);
  }
  std::filesystem::path app =
      std::filesystem::path(VANTOREL_DISTRIBUTION) / "Installer.app/Contents/MacOS/Installer";
  pid_t installer = Start("env DISPLAY=" + name + " VANTOREL_DRIVER=gtk '" + app.string() + "'");
  bool shown = false;
  std::string search = "DISPLAY=" + name + " xdotool search --onlyvisible --name " +
                       "'^Vantorel Installer$' >/dev/null 2>&1";
  for (int i = 0; i < 200 && !shown; ++i) {
    shown = std::system(search.c_str()) == 0;
    if (!shown) usleep(50000);
  }
  Stop(installer);
  Stop(server);
  EXPECT_TRUE(shown) << "no visible window \"Vantorel Installer\" on " << name;
}

}  // namespace
}  // namespace installer_test
