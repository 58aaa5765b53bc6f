// The application's menu bar, set from an interface file.
#pragma once

#include <Menus.h>

#include <vector>

#include "toolbox/windows/nib_model.h"

namespace tb::windows {

// Replaces the menu bar with menus made from the model (their items carry the model's commands
// and Command-key equivalents; submenus nest).
OSStatus SetMenuBar(const tb::nib::MenuBarModel& model);

}  // namespace tb::windows
