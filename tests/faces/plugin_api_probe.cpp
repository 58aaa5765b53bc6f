// Compiles: the plug-in's code reaches every manager through the toolbox's API.
#include <Aliases.h>
#include <AppleEvents.h>
#include <CFBundle.h>
#include <CarbonEvents.h>
#include <Files.h>
#include <IconServices.h>
#include <LaunchServices.h>
#include <Menus.h>
#include <Processes.h>
#include <Resources.h>

#include "finder/finder_requests.h"
#include "plugin/entry/menu_cycle.h"
