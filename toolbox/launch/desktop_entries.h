// Freedesktop application launchers (".desktop" files of Type=Application): what Launch
// Services reads of one, and the applications the person's desktop has installed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <HostApplications.h>

namespace tb::launch {

// The application's name as menus show it (the entry's Name, in the person's language), or
// nothing when the file is no application launcher.
std::optional<std::string> DesktopApplicationName(const std::string& path);

// The PNG picture of the application's icon, as the icon theme's fallback ("hicolor") or the
// older pixmaps folder hold it, a size near 32 pixels preferred; or nothing (an icon only
// drawn as SVG, or none).
std::optional<std::string> DesktopApplicationIconFile(const std::string& path);

struct InstalledApplication {
  std::string id;    // the desktop ID ("org.example.Editor.desktop")
  std::string path;  // the entry's file
};

// The applications the desktop shows, one per desktop ID (the first found, the person's own
// folder first, then each of XDG_DATA_DIRS in order); hidden and NoDisplay entries, and those
// for other desktops only, left out.
std::vector<InstalledApplication> InstalledApplications();

}  // namespace tb::launch
