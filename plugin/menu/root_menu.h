// The root submenu: the commands section, and the contents section with Recent Items and the
// listing of the clicked folder (or the message that takes its place).
#pragma once

#include <AEDataModel.h>
#include <CFBase.h>
#include <Menus.h>

enum : OSType { kIconTypeRecent = 'OfRE', kIconTypePrefs = 'OfPF' };

void BuildRootMenu(MenuRef menu, const AEDesc* context);
