// The item-information window: one item's icon, name, kind, type, creator and attributes, with
// a toolbar, a launcher pop-up, and fields applied together or restored to the values the item
// had when the window was opened from the menu.
#pragma once

#include <CarbonEvents.h>
#include <Controls.h>
#include <Files.h>
#include <MacWindows.h>

extern WindowRef gInfoWindow;
extern Boolean gInfoWindowLoaded;
extern FSSpec gInfoItem;
extern ControlRef gInfoControls[10];  // IDs 500 to 509
extern Rect gInfoFieldBounds[3];      // controls 500, 502 and 503
extern ControlKeyFilterUPP gInfoKeyFilterUPP;
extern char gTypeText[4];
extern char gCreatorText[4];
extern char gSavedType[4];
extern char gSavedCreator[4];
extern HFSUniStr255 gSavedName;
// Set by the menu only around its ShowInfoWindow call: the window then records the values its
// Cancel buttons restore.
extern Boolean gInfoFromMenu;

// Creates the window if it does not exist, shows the item in it, brings it to the front.
void ShowInfoWindow(const FSSpec* item);
// Puts the item's icon into control 499.
void ShowInfoItemIcon(const FSSpec* item);
OSStatus InfoWindowEventHandler(EventHandlerCallRef call, EventRef event, void* userData);
ControlKeyFilterResult InfoFieldKeyFilter(ControlRef control, SInt16* keyCode, SInt16* charCode,
                                          EventModifiers* modifiers);
