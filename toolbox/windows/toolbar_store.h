// What the Window Manager and the window views need of a toolbar.
#pragma once

#include <HIToolbar.h>

#include <vector>

#include "toolbox/host/WindowView.h"

namespace tb::windows {

// The toolbar's items in order, asked of its delegate the first time (default identifiers,
// then each item; the toolbar makes the separator and spaces itself). Empty for an invalid
// toolbar.
std::vector<ToolbarItemView> ToolbarItems(HIToolbarRef toolbar);

// Whether `object` is a live toolbar.
bool IsToolbar(HIObjectRef object);

}  // namespace tb::windows
