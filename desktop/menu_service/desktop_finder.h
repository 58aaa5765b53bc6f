// The Finder's requests on the person's own desktop: a folder to open or an item to reveal goes
// to the file manager that owns org.freedesktop.FileManager1 on the session bus (ShowFolders,
// ShowItems) when one runs. Documents already open with the desktop's default application
// (GIO), and the Trash is the freedesktop Trash every desktop shows.
#pragma once

#include <gio/gio.h>

#include "desktop/finder_service/finder.h"

namespace desktop::menu_service {

// `fallback` with its openFolder and reveal asking the desktop's file manager first.
finder::Callbacks ToPersonsDesktop(GDBusConnection* bus, finder::Callbacks fallback);

}  // namespace desktop::menu_service
