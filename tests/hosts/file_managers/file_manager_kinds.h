// The file managers the extensions are tested in, as the screen tests start them.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/file_manager_launch.h"

namespace vantorel::hosts::test {

// How each one is started, and an entry of its own menus a test can wait for: one in a
// folder's menu that the folder's background menu lacks, and the other way round.
struct FileManagerCase {
  screentest::fm::FileManagerKind kind;
  std::string folderEntry;
  std::string backgroundEntry;
  std::string buildFolder;    // where the build puts its extension, below the build folder
  bool waylandClient = true;  // whether it draws on a Wayland compositor without Xwayland
};

inline const std::vector<FileManagerCase>& FileManagerCases() {
  // GTK 4 draws without OpenGL on Xvfb.
  static const std::vector<FileManagerCase> cases = {
      {{"Nautilus",
        {"nautilus", "--new-window"},
        "org.gnome.Nautilus",
        NAUTILUS_EXTENSION_DIR,
        "",
        {{"GSK_RENDERER", "cairo"}},
        false},
       "Move to Trash",
       "New Folder…",
       "nautilus"},
      {{"Nemo", {"nemo", "--no-desktop"}, "nemo", NEMO_EXTENSION_DIR, "", {}},
       "Open in New Window",
       "Create New Folder",
       "nemo"},
      // Caja asks GDK for an X server: on a Wayland desktop it runs through Xwayland.
      {{"Caja", {"caja", "--no-desktop"}, "caja", CAJA_EXTENSION_DIR, "", {}},
       "Move to Trash",
       "Create Folder",
       "caja",
       false},
      {{"Dolphin", {"dolphin", "--new-window"}, "dolphin", "", "QT_PLUGIN_PATH", {}},
       "Move to Trash",
       "Sort By",
       "qtplugins"},
  };
  return cases;
}

inline void PrintTo(const FileManagerCase& c, std::ostream* out) {
  *out << c.kind.name;
}

// A parameterized test's name for its case.
template <typename ParamInfo>
std::string CaseName(const ParamInfo& info) {
  return info.param.kind.name;
}

}  // namespace vantorel::hosts::test
