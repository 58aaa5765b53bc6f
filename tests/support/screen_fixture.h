// A real X server (Xvfb) for one test, GTK on it, input synthesized with xdotool, and
// screenshots saved as test artifacts. Tests skip with a message when Xvfb or xdotool is
// missing.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <DriverInput.h>

#include "tests/support/xvfb.h"

namespace screentest {

inline bool OnPath(const std::string& tool) {
  gchar* found = g_find_program_in_path(tool.c_str());
  g_free(found);
  return found != nullptr;
}

// Runs the toolbox's loop (which waits in GTK) until `done` or the time is up.
inline bool PumpUntil(const std::function<bool()>& done, double seconds = 10) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    tb::events::RunLoopOnce(0.02);
  }
  return done();
}

// Runs a tool to its end while the loop keeps serving the screen (xdotool waits on it).
inline bool RunTool(const std::vector<std::string>& args) {
  std::vector<gchar*> argv;
  for (const auto& a : args) argv.push_back(const_cast<gchar*>(a.c_str()));
  argv.push_back(nullptr);
  GPid pid = 0;
  if (!g_spawn_async(nullptr, argv.data(), nullptr,
                     GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr,
                     &pid, nullptr)) {
    return false;
  }
  int status = 0;
  bool ended = PumpUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; });
  if (!ended) kill(pid, SIGKILL), waitpid(pid, &status, 0);
  return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Where synthesized input goes when the screen is not an X server (wayland_screen.h): the X
// server through xdotool otherwise.
class InputSink {
 public:
  virtual ~InputSink() = default;
  virtual bool Move(int x, int y) = 0;
  virtual bool Click(int button) = 0;
  // An xdotool key name with its modifiers ("shift+F10", "ctrl+l", "Return").
  virtual bool Key(const std::string& combo) = 0;
};
inline InputSink*& NonXInput() {
  static InputSink* sink = nullptr;
  return sink;
}

inline void MoveTo(int x, int y) {
  // Two steps: GTK menus ignore a pointer that has not moved since they opened.
  if (InputSink* sink = NonXInput()) {
    sink->Move(x + 1, y + 1);
    sink->Move(x, y);
    return;
  }
  RunTool({"xdotool", "mousemove", std::to_string(x + 1), std::to_string(y + 1)});
  RunTool({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
}

inline void Click(int x, int y, int button) {
  MoveTo(x, y);
  if (InputSink* sink = NonXInput()) {
    sink->Click(button);
    return;
  }
  RunTool({"xdotool", "click", std::to_string(button)});
}

// Presses a key with its modifiers, named as xdotool names them.
inline bool PressKey(const std::string& combo) {
  if (InputSink* sink = NonXInput()) return sink->Key(combo);
  return RunTool({"xdotool", "key", combo});
}

// The middle of a widget, in screen coordinates.
inline bool CenterOf(GtkWidget* widget, int* x, int* y) {
  GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
  if (!window || !gtk_widget_get_mapped(widget)) return false;
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  int ox = 0, oy = 0;
  gdk_window_get_origin(window, &ox, &oy);
  // A widget without a window of its own is placed in its parent's window.
  if (!gtk_widget_get_has_window(widget)) {
    ox += a.x;
    oy += a.y;
  }
  *x = ox + a.width / 2;
  *y = oy + a.height / 2;
  return true;
}

// The whole screen as a PNG in the build's artifacts folder; returns its path.
inline std::filesystem::path Screenshot(const std::string& name) {
  std::filesystem::path dir = std::filesystem::path(VANTOREL_BINARY_DIR) / "artifacts";
  std::filesystem::create_directories(dir);
  std::filesystem::path file = dir / name;
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root),
                                               gdk_window_get_height(root));
  if (shot) {
    gdk_pixbuf_save(shot, file.c_str(), "png", nullptr, nullptr);
    g_object_unref(shot);
  }
  return file;
}

// Starts Xvfb on a free display number, points DISPLAY at it and starts GTK there.
class Screen {
 public:
  // Empty, or why there is no screen.
  std::string Start() {
    if (!OnPath("Xvfb")) return "Xvfb is not installed (scripts/setup.sh installs it)";
    if (!OnPath("xdotool")) return "xdotool is not installed (scripts/setup.sh installs it)";
    std::string display = server_.Start();
    if (display.empty()) return "Xvfb did not start";
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("GDK_BACKEND", "x11", 1);
    if (!gtk_init_check(nullptr, nullptr)) return "GTK could not open " + display;
    return "";
  }
  void Stop() { server_.Stop(); }

 private:
  Xvfb server_;
};

}  // namespace screentest
