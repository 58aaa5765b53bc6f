// For the programs that host the toolbox: the desktop's installed applications (freedesktop
// launchers) as the system disk's applications.
#pragma once

#include <string>
#include <vector>

#include <MacTypes.h>

namespace tb::launch {

// The folders of installed applications' launchers: the person's own first
// (XDG_DATA_HOME/applications), then each of XDG_DATA_DIRS's, each ending in '/'.
std::vector<std::string> ApplicationFolders();

// Keeps the system disk's "Applications" folder listing the installed applications the
// desktop shows: one symbolic link per application, named by its desktop ID, to its launcher;
// links to applications gone or hidden since are taken away. The person's own items there,
// links of theirs included, are left alone.
OSErr LinkInstalledApplications();

}  // namespace tb::launch
