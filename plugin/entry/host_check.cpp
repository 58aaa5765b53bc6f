/*
 * Decides from the front process's creator signature whether the contextual menu item should be
 * left out of that application.
 */
#include <algorithm>
#include <iterator>

#include <MacErrors.h>
#include <Processes.h>
#include "plugin/entry/menu_cycle.h"

const OSType kExcludedHosts[4] = {'MSWD', 'XCEL', 'PPT3', 'OPIM'};

Boolean IsHostExcluded() {
  ProcessSerialNumber front;
  // When the front process or its information cannot be read, the host counts as not excluded and
  // the item is added.
  if (GetFrontProcess(&front) != noErr) return false;

  ProcessInfoRec info = {};
  info.processInfoLength = sizeof info;
  info.processName = nullptr;
  info.processAppSpec = nullptr;
  if (GetProcessInformation(&front, &info) != noErr) return false;

  return std::find(std::begin(kExcludedHosts), std::end(kExcludedHosts), info.processSignature) !=
         std::end(kExcludedHosts);
}
