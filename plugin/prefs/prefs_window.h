// The preferences window: a check box or radio button for every setting of gPrefs, saved at
// each click, with a toolbar to restore the defaults, empty the recent items and open the home
// page.
#pragma once

#include <CarbonEvents.h>
#include <Controls.h>
#include <MacWindows.h>

extern WindowRef gPrefsWindow;
extern Boolean gPrefsWindowOpen;
extern ControlRef gPrefsControls[15];  // IDs 501 to 515

// Creates the window if it is not open, brings every control in line with gPrefs and brings
// the window to the front.
void ShowPrefsWindow();
OSStatus PrefsWindowHandler(EventHandlerCallRef call, EventRef event, void* userData);
