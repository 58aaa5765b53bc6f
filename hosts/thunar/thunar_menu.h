// The menu service's menu as Thunar's menu items: "Vantorel" (and every other plug-in's item)
// with its submenu, read up front to a budget since Thunar builds its whole menu before it shows
// it. A folder deeper than the budget is an item that opens the service's own pop-up of it,
// filled as the person points.
#pragma once

#include "thunarx_c.h"

#include <string>
#include <vector>

#include "menu_client.h"

namespace vantorel::thunar {

// Levels and items read before Thunar shows its menu: the folder's items and each subfolder's.
// Thunar makes a widget of every item before it shows the menu, so a long listing is left to
// the service's pop-up (bench/thunar_menu_bench.cpp measures both).
inline constexpr uint32_t kDepth = 2;
inline constexpr uint32_t kBudget = 300;

// Thunar's items for a click on `paths` (a new list of new ThunarxMenuItems; nullptr when the
// service has no menu for them or did not answer in time).
GList* MenuItemsFor(hosts::MenuClient& client, const std::vector<std::string>& paths);

}  // namespace vantorel::thunar
