// Starting the file managers people use (Nautilus, Nemo, Caja, Dolphin) for a test or a
// benchmark, on the X server and session bus of the environment, with an extension from the
// build tree when asked.
//
// None of them looks for extensions where a test can point it by an environment variable,
// except Dolphin (QT_PLUGIN_PATH): the GTK ones load only from their own system folder. So
// such a file manager runs in a mount namespace of its own, where an overlay adds the build's
// extension to that folder; nothing is installed and the system is never changed.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace screentest::fm {

namespace fs = std::filesystem;

struct FileManagerKind {
  std::string name;                   // for test names and messages
  std::vector<std::string> command;   // the program and its options; the folder follows
  std::string application;            // its application's name through AT-SPI
  fs::path extensionFolder;           // the system folder it loads extensions from, or empty
  std::string extensionPathVariable;  // the variable naming where it loads them, or empty
  std::vector<std::pair<std::string, std::string>> environment;
  bool menuPlacesOnScreen = true;  // whether AT-SPI places menu entries on the screen
};

// The command prefix that runs the file manager in a mount namespace whose `folder` also
// holds the modules of `extensions`: an overlay on the nearest folder that exists (a file
// manager with no extension installed may have no extension folder at all).
inline std::vector<std::string> OverlayCommand(const fs::path& folder, const fs::path& extensions,
                                               const fs::path& work) {
  fs::path base = folder;
  while (!fs::is_directory(base) && base.has_parent_path() && base != base.parent_path())
    base = base.parent_path();
  fs::path added = work / fs::relative(folder, base);
  fs::create_directories(added);
  std::error_code ignored;  // there from an earlier start
  for (const auto& entry : fs::directory_iterator(extensions))
    if (entry.path().extension() == ".so")
      fs::create_symlink(entry.path(), added / entry.path().filename(), ignored);
  std::string options = "lowerdir=" + work.string() + ":" + base.string();
  // `sh -c` gives the words after the script as $0, $1, ...: the options, the folder, and
  // once the folder is shifted away, the command.
  return {"unshare",
          "-m",
          "--propagation",
          "private",
          "sh",
          "-c",
          "mount -t overlay overlay -o \"$0\" \"$1\" && shift && exec \"$@\"",
          options,
          base.string()};
}

// Starts `kind` showing `folder`, with the modules of `extensions` among its extensions when
// given; `home` is its home folder. The process, -1 when it could not start, -2 when no mount
// namespace can be made for its extension folder.
inline pid_t Launch(const FileManagerKind& kind, const fs::path& folder, const fs::path& home,
                    const fs::path& extensions = {}) {
  std::vector<std::string> argv;
  if (!extensions.empty() && !kind.extensionFolder.empty()) {
    if (system("unshare -m --propagation private true") != 0) return -2;
    argv = OverlayCommand(kind.extensionFolder, extensions, home / "overlay");
  }
  argv.insert(argv.end(), kind.command.begin(), kind.command.end());
  argv.push_back(folder.string());
  pid_t pid = fork();
  if (pid == 0) {
    setenv("HOME", home.c_str(), 1);
    unsetenv("NO_AT_BRIDGE");
    setenv("GTK_MODULES", "", 1);
    // The screen of the test: an X server, or a Wayland compositor when there is no X server.
    bool wayland = !getenv("DISPLAY") && getenv("WAYLAND_DISPLAY");
    setenv("GDK_BACKEND", wayland ? "wayland" : "x11", 1);
    setenv("QT_QPA_PLATFORM", wayland ? "wayland" : "xcb", 1);
    setenv("QT_ACCESSIBILITY", "1", 1);
    setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
    for (const auto& [name, value] : kind.environment) setenv(name.c_str(), value.c_str(), 1);
    if (!extensions.empty() && !kind.extensionPathVariable.empty())
      setenv(kind.extensionPathVariable.c_str(), extensions.c_str(), 1);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

}  // namespace screentest::fm
