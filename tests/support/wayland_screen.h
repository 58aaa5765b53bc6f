// A Wayland desktop for one test, with no X server anywhere: sway on its headless back end,
// drawing in memory, run as a user other than root (sway refuses root). A headless compositor
// has no input device, so the test brings its own: a virtual pointer and keyboard
// (wayland_input, built with the tests), kept for the whole test so that clients keep their
// pointer and keyboard (a menu opened under them stays open and takes the keys; a keyboard made
// for each key, as wtype makes one, never reaches an open menu). Screenshots by grim.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/screen_fixture.h"

namespace screentest {

class WaylandScreen : public InputSink {
 public:
  WaylandScreen() = default;
  WaylandScreen(const WaylandScreen&) = delete;
  WaylandScreen& operator=(const WaylandScreen&) = delete;
  ~WaylandScreen() override { Stop(); }

  // Empty, or why there is no Wayland screen. Points WAYLAND_DISPLAY at it, leaves no DISPLAY,
  // and starts GTK there.
  std::string Start() {
    for (const char* tool : {"sway", "grim"})
      if (!OnPath(tool)) return std::string(tool) + " is not installed (scripts/setup.sh)";
    std::filesystem::path inputTool =
        std::filesystem::path(VANTOREL_BINARY_DIR) / "tests" / "wayland_input";
    if (!std::filesystem::exists(inputTool)) return "the input tool was not built";
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (uid == 0) {
      const passwd* nobody = getpwnam("nobody");
      if (!nobody) return "no user other than root to run sway as";
      uid = nobody->pw_uid;
      gid = nobody->pw_gid;
    }
    char dir[] = "/tmp/vantorel-wayland-XXXXXX";
    if (!mkdtemp(dir)) return "no folder for the compositor";
    dir_ = dir;
    if (chown(dir, uid, gid) != 0) return "cannot give the compositor its folder";
    std::ofstream(dir_ / "config") << "output HEADLESS-1 resolution 1280x800\n"
                                      "default_border none\n"
                                      "default_floating_border none\n"
                                      "xwayland disable\n";
    sway_ = fork();
    if (sway_ == 0) {
      if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
        _exit(126);
      int log = open((dir_ / "sway.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (log >= 0) dup2(log, 1), dup2(log, 2);
      setenv("HOME", dir_.c_str(), 1);
      setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
      setenv("WLR_BACKENDS", "headless", 1);
      setenv("WLR_RENDERER", "pixman", 1);
      setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
      unsetenv("WAYLAND_DISPLAY");
      unsetenv("DISPLAY");
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
      execlp("sway", "sway", "-c", (dir_ / "config").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    std::filesystem::path socket;
    for (int i = 0; i < 300 && socket.empty(); ++i) {
      for (const auto& entry : std::filesystem::directory_iterator(dir_))
        if (entry.is_socket() && entry.path().filename().string().starts_with("wayland-"))
          socket = entry.path();
      if (socket.empty()) usleep(100000);
      if (waitpid(sway_, nullptr, WNOHANG) == sway_) {
        sway_ = 0;
        return "sway ended at start (see its log in " + dir_.string() + ")";
      }
    }
    if (socket.empty()) return "sway made no Wayland socket";
    // A path names the socket wherever the clients' runtime folder is; but without one
    // libwayland connects to nothing at all.
    if (!getenv("XDG_RUNTIME_DIR")) {
      std::filesystem::create_directory(dir_ / "clients");
      chmod((dir_ / "clients").c_str(), 0700);
      setenv("XDG_RUNTIME_DIR", (dir_ / "clients").c_str(), 1);
    }
    setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
    unsetenv("DISPLAY");
    setenv("GDK_BACKEND", "wayland", 1);
    setenv("QT_QPA_PLATFORM", "wayland", 1);
    // A write to an input tool that ended fails (Tell says so) instead of ending the test.
    signal(SIGPIPE, SIG_IGN);
    if (!StartInput(inputTool)) return "the virtual pointer and keyboard did not start";
    NonXInput() = this;
    // The test is no application for screen readers: without an X server GTK's bridge would
    // look for the accessibility bus now, before the test's session bus is there, and the
    // test's own AT-SPI calls would find it broken.
    std::string bridge = getenv("NO_AT_BRIDGE") ? getenv("NO_AT_BRIDGE") : "";
    setenv("NO_AT_BRIDGE", "1", 1);
    bool opened = gtk_init_check(nullptr, nullptr);
    if (bridge.empty()) unsetenv("NO_AT_BRIDGE");
    if (!opened) {
      std::ifstream log(dir_ / "sway.log");
      return "GTK could not open " + socket.string() + "; sway said:\n" +
             std::string(std::istreambuf_iterator<char>(log), {});
    }
    return "";
  }

  void Stop() {
    if (NonXInput() == this) NonXInput() = nullptr;
    if (toInput_ >= 0) close(toInput_), toInput_ = -1;
    if (fromInput_ >= 0) close(fromInput_), fromInput_ = -1;
    for (pid_t* pid : {&input_, &sway_}) {
      if (*pid <= 0) continue;
      kill(*pid, SIGTERM);
      waitpid(*pid, nullptr, 0);
      *pid = 0;
    }
    if (!dir_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(dir_, ignored);
      dir_.clear();
    }
  }

  bool Move(int x, int y) override {
    return Tell("move " + std::to_string(x) + " " + std::to_string(y));
  }
  bool Click(int button) override {
    return Tell("press " + std::to_string(button)) && Tell("release " + std::to_string(button));
  }
  bool Key(const std::string& combo) override { return Tell("key " + combo); }
  // A key held (a modifier, while the pointer clicks) and let go.
  bool KeyDown(const std::string& name) { return Tell("down " + name); }
  bool KeyUp(const std::string& name) { return Tell("up " + name); }
  // Types text as a person would.
  bool Type(const std::string& text) { return Tell("type " + text); }

  // The titles of the windows on the screen, as the compositor lists them (menus aside).
  std::vector<std::string> WindowTitles() { return Titles(false); }
  // The title of the window with the keyboard, or empty.
  std::string FocusedTitle() {
    std::vector<std::string> focused = Titles(true);
    return focused.empty() ? "" : focused.front();
  }

  // The whole screen as a PNG in the build's artifacts folder; returns its path.
  std::filesystem::path Screenshot(const std::string& name) {
    std::filesystem::path folder = std::filesystem::path(VANTOREL_BINARY_DIR) / "artifacts";
    std::filesystem::create_directories(folder);
    RunTool({"grim", (folder / name).string()});
    return folder / name;
  }

 private:
  // Every node's title in the compositor's tree, or the focused one's alone. A node's "name"
  // follows its "focused" in sway's answer.
  std::vector<std::string> Titles(bool focusedOnly) {
    std::vector<std::string> titles;
    std::filesystem::path ipc;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      if (entry.path().filename().string().starts_with("sway-ipc.")) ipc = entry.path();
    gchar* out = nullptr;
    const gchar* argv[] = {"swaymsg", "-s", ipc.c_str(), "-t", "get_tree", "-r", nullptr};
    if (ipc.empty() ||
        !g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                      nullptr, &out, nullptr, nullptr, nullptr))
      return titles;
    std::string tree = out ? out : "";
    g_free(out);
    const std::string key = "\"name\":";
    size_t from = 0;
    if (focusedOnly) {
      from = std::min(tree.find("\"focused\":true"), tree.find("\"focused\": true"));
      if (from == std::string::npos) return titles;
    }
    for (size_t at = tree.find(key, from); at != std::string::npos; at = tree.find(key, at + 1)) {
      size_t c = tree.find('"', at + key.size());
      if (c == std::string::npos) break;
      // JSON's string: a backslash takes the next character as it is ("\/" is "/").
      std::string title;
      for (++c; c < tree.size() && tree[c] != '"'; ++c)
        title += tree[c] == '\\' ? tree[++c] : tree[c];
      titles.push_back(title);
      if (focusedOnly) break;
    }
    return titles;
  }

  bool StartInput(const std::filesystem::path& tool) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return false;
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    input_ = fork();
    if (input_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      execl(tool.c_str(), tool.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    toInput_ = in[1];
    fromInput_ = out[0];
    return Answer().starts_with("ready");
  }

  // The input tool's next line, waited for a few seconds.
  std::string Answer() {
    std::string line;
    char c = 0;
    pollfd ready{fromInput_, POLLIN, 0};
    while (poll(&ready, 1, 30000) == 1 && read(fromInput_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

  bool Tell(const std::string& command) {
    std::string line = command + "\n";
    if (toInput_ < 0 || write(toInput_, line.data(), line.size()) != ssize_t(line.size()))
      return false;
    return Answer() == "ok";
  }

  std::filesystem::path dir_;
  pid_t sway_ = 0, input_ = 0;
  int toInput_ = -1, fromInput_ = -1;
};

}  // namespace screentest
