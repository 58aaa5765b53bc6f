// The built desktop as a process on a real X server: `--popup` lives as long as a window the
// menu opened, a folder's browser as long as its window, and an idle desktop sleeps yet wakes
// for another program's Apple event.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <X11/Xlib.h>

#include <Processes.h>
#include "finder/finder_requests.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/wayland_screen.h"

namespace {

namespace fs = std::filesystem;

class DesktopProcess : public tb::test::PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    std::string why = StartScreen();
    if (!why.empty()) GTEST_SKIP() << "no screen for GTK: " << why;
    folder_ = disk() / "Users" / "Shared" / "Work";
    fs::create_directories(folder_);
    tb::test::WriteText(folder_ / "notes.txt", "notes");
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    StopScreen();
    PluginFixture::TearDown();
  }
  // The screen the desktop shows on: an X server here.
  virtual std::string StartScreen() { return screen_.Start(); }
  virtual void StopScreen() { screen_.Stop(); }

  void Start(const std::vector<std::string>& arguments) {
    std::string program = std::string(VANTOREL_BINARY_DIR) + "/desktop/vantorel-desktop";
    pid_ = fork();
    if (pid_ == 0) {
      std::vector<char*> argv = {const_cast<char*>(program.c_str())};
      for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
  }
  bool Running() { return pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == 0; }
  // How many of the desktop's windows (its menus included) are on the screen.
  static int ShownWindows() {
    FILE* out = popen("xdotool search --onlyvisible --classname vantorel-desktop 2>/dev/null", "r");
    if (!out) return 0;
    int lines = 0;
    for (int c; (c = fgetc(out)) != EOF;) lines += c == '\n';
    pclose(out);
    return lines;
  }
  // Waits while the desktop runs until `count` of its windows are shown (a minute at most: a
  // key lost before its menu took the keyboard would leave it waiting for ever).
  bool WaitForWindows(int count) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Running() && std::chrono::steady_clock::now() < end) {
      if (ShownWindows() >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // Whether a window of that title is on the screen, waiting for it as long as the desktop runs
  // (a minute at most).
  bool WindowShown(const std::string& title) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Running() && std::chrono::steady_clock::now() < end) {
      if (screentest::RunTool({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}))
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  bool EndsWithin(double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (!Running()) {
        pid_ = 0;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // The times the desktop's main thread went to sleep or was put aside, so far.
  long ContextSwitches() {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    long total = 0;
    for (std::string line; std::getline(in, line);) {
      if (line.starts_with("voluntary_ctxt_switches:") ||
          line.starts_with("nonvoluntary_ctxt_switches:")) {
        total += std::stol(line.substr(line.find(':') + 1));
      }
    }
    return total;
  }

  // Waits until the desktop's main thread stays asleep for half a second (a minute at most).
  bool Asleep() {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    long last = -1;
    while (Running() && std::chrono::steady_clock::now() < end) {
      long now = ContextSwitches();
      if (now == last) return true;
      last = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return false;
  }

  screentest::Screen screen_;
  fs::path folder_;
  pid_t pid_ = 0;
  int status_ = 0;
};

// The preferences window chosen from a pop-up menu stays until it is closed; then the
// process ends.
TEST_F(DesktopProcess, PopupLivesUntilItsLastWindowCloses) {
  Start({"--install-plugin", tb::test::BuiltBundle().string(), "--popup", folder_.string()});
  // The menu opens at the pointer with the keyboard: the plug-in's item, its submenu, whose
  // first item that can be chosen is the preferences command. Each key waits for the menu it
  // goes to, however slow the machine.
  ASSERT_TRUE(WaitForWindows(1)) << "no menu";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  screentest::RunTool({"xdotool", "key", "Down"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  screentest::RunTool({"xdotool", "key", "Right"});
  ASSERT_TRUE(WaitForWindows(2)) << "no submenu";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  screentest::RunTool({"xdotool", "key", "Return"});
  ASSERT_TRUE(WindowShown("Vantorel Preferences")) << "the process ended with its window";
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_TRUE(Running()) << "the window went away by itself";
  screentest::RunTool({"xdotool", "search", "--onlyvisible", "--name", "^Vantorel Preferences$",
                       "windowfocus", "--sync", "key", "ctrl+w"});
  EXPECT_TRUE(EndsWithin(10)) << "the process outlives its last window";
}

// Asks the window titled `title` to close as a window manager's close box does (the
// WM_DELETE_WINDOW message of ICCCM); false when there is no such window.
bool CloseAsTheWindowManager(const std::string& title) {
  FILE* out =
      popen(("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null").c_str(), "r");
  if (!out) return false;
  unsigned long window = 0;
  bool found = fscanf(out, "%lu", &window) == 1;
  pclose(out);
  Display* display = found ? XOpenDisplay(nullptr) : nullptr;
  if (!display) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
  XCloseDisplay(display);
  return sent;
}

enum class Closing { ctrlW, closeBox };

class DesktopWindowClosing : public DesktopProcess, public testing::WithParamInterface<Closing> {};

// A browser ends with its last window, however it was closed: the person's Ctrl+W, or the
// window manager's close box. (It went on running, its loop waiting for an event that never
// came.)
TEST_P(DesktopWindowClosing, TheBrowserEndsWithItsLastWindow) {
  Start({"--install-plugin", tb::test::BuiltBundle().string(), folder_.string()});
  ASSERT_TRUE(WindowShown(folder_.string()));
  ASSERT_TRUE(Asleep()) << "the desktop never settled";
  if (GetParam() == Closing::ctrlW) {
    ASSERT_TRUE(screentest::RunTool({"xdotool", "search", "--onlyvisible", "--name",
                                     "^" + folder_.string() + "$", "windowfocus", "--sync"}));
    // xdotool may report the window it typed into gone: what counts is what follows.
    screentest::RunTool({"xdotool", "key", "ctrl+w"});
  } else {
    ASSERT_TRUE(CloseAsTheWindowManager(folder_.string()));
  }
  // Seconds, not one: a sanitized build checks for leaks as it ends.
  EXPECT_TRUE(EndsWithin(5)) << "the process outlives its last window";
  EXPECT_TRUE(WIFEXITED(status_) && WEXITSTATUS(status_) == 0) << "wait status " << status_;
}

INSTANTIATE_TEST_SUITE_P(Ways, DesktopWindowClosing,
                         testing::Values(Closing::ctrlW, Closing::closeBox), [](const auto& info) {
                           return info.param == Closing::ctrlW ? "CtrlW" : "CloseBox";
                         });

// Asleep while nothing happens: under one wake-up a second.
TEST_F(DesktopProcess, AnIdleDesktopSleeps) {
  Start({"--install-plugin", tb::test::BuiltBundle().string(), folder_.string()});
  ASSERT_TRUE(WindowShown(folder_.string()));
  std::this_thread::sleep_for(std::chrono::seconds(1));  // settled on the screen
  long before = ContextSwitches();
  std::this_thread::sleep_for(std::chrono::seconds(5));
  long woken = ContextSwitches() - before;
  EXPECT_LT(woken, 5) << woken << " wake-ups in 5 s";
}

// Asleep, it still wakes for a request from another program: the Finder's open of a folder
// shows the folder's window.
TEST_F(DesktopProcess, AnAsleepDesktopWakesForAnAppleEvent) {
  fs::create_directories(folder_ / "Inbox");
  Start({"--install-plugin", tb::test::BuiltBundle().string(), folder_.string()});
  ASSERT_TRUE(WindowShown(folder_.string()));
  ProcessSerialNumber finder;
  ASSERT_TRUE(FindFinderProcess(&finder)) << "the desktop serves as the Finder";
  ASSERT_TRUE(Asleep()) << "the desktop never went to sleep";
  FSSpec inbox = SpecOf(folder_ / "Inbox");
  OpenWithFinder(&inbox);
  EXPECT_TRUE(WindowShown((folder_ / "Inbox").string())) << "the request was not served";
}

// On a Wayland screen with no X server, where a program cannot put a menu up unasked: `--popup`
// shows a small window of its own whose menu is the pop-up; opened with F10, it leads to the
// preferences window as on X, and the process ends with that window.
class DesktopProcessOnWayland : public DesktopProcess {
 protected:
  std::string StartScreen() override { return wayland_.Start(); }
  void StopScreen() override { wayland_.Stop(); }

  bool WaylandWindowShown(const std::string& title) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Running() && std::chrono::steady_clock::now() < end) {
      auto titles = wayland_.WindowTitles();
      if (std::find(titles.begin(), titles.end(), title) != titles.end()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // With a contextual menu open whose first entry is the plug-in's item: into its submenu, whose
  // first entry that can be chosen is the preferences command, and chosen; true once the
  // preferences window shows. The keys go to the one program, in turn; the pauses let a
  // person's eye (the screenshot) see each menu.
  bool ChooseThePreferences(const std::string& screenshot) {
    wayland_.Key("Down");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    wayland_.Key("Right");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    wayland_.Screenshot(screenshot);
    wayland_.Key("Return");
    return WaylandWindowShown("Vantorel Preferences");
  }

  screentest::WaylandScreen wayland_;
};

TEST_F(DesktopProcessOnWayland, PopupComesInAWindowOfItsOwnAndLeadsToThePreferences) {
  ASSERT_EQ(getenv("DISPLAY"), nullptr);
  Start({"--install-plugin", tb::test::BuiltBundle().string(), "--popup", folder_.string()});
  ASSERT_TRUE(WaylandWindowShown("Vantorel")) << "no window holding the menu";
  // F10 once the window has the keyboard; the keys after it go to the same program, in turn.
  EXPECT_TRUE(screentest::PumpUntil([&] { return wayland_.FocusedTitle() == "Vantorel"; }, 30))
      << "the keyboard is with " << wayland_.FocusedTitle();
  wayland_.Key("F10");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(ChooseThePreferences("popup-wayland.png"))
      << "no preferences window: " << testing::PrintToString(wayland_.WindowTitles());
  EXPECT_TRUE(screentest::PumpUntil(
      [&] {
        auto titles = wayland_.WindowTitles();
        return std::count(titles.begin(), titles.end(), "Vantorel") == 0;
      },
      10))
      << "the menu's window outlives its menu";
  wayland_.Key("ctrl+w");
  EXPECT_TRUE(EndsWithin(10)) << "the process outlives its last window";
}

// Our own desktop runs natively: a folder's window shows, a right-click in it (a menu in answer
// to the person's click in a window of our own, which Wayland allows) brings the contextual
// menu, whose keys lead to the preferences; the program ends with its last window.
TEST_F(DesktopProcessOnWayland, TheBrowsersWindowAndContextualMenuWork) {
  ASSERT_EQ(getenv("DISPLAY"), nullptr);
  Start({"--install-plugin", tb::test::BuiltBundle().string(), folder_.string()});
  ASSERT_TRUE(WaylandWindowShown(folder_.string()))
      << "no folder window: " << testing::PrintToString(wayland_.WindowTitles());
  ASSERT_TRUE(Asleep()) << "the desktop never settled";
  // The only window fills the screen: its lower right is the folder's background.
  screentest::Click(1100, 650, 3);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ASSERT_TRUE(ChooseThePreferences("browser-wayland-menu.png"))
      << "no preferences window: " << testing::PrintToString(wayland_.WindowTitles());
  wayland_.Key("ctrl+w");
  std::this_thread::sleep_for(std::chrono::seconds(1));
  wayland_.Key("ctrl+w");
  EXPECT_TRUE(EndsWithin(10)) << "the process outlives its last window: "
                              << testing::PrintToString(wayland_.WindowTitles());
}

}  // namespace
