/*
 * Prepares the plug-in's single top-level item before each contextual menu opens, and tears it
 * down after. ExamineContext drops the previous context, checks that the first selected item is a
 * real file, checks the host and the preferences, then builds the menu pool, a titled submenu and
 * the event handler. PostMenuCleanup undoes only what a full ExamineContext set up, keyed on
 * gMenuHandlerRef.
 */
#include "plugin/entry/menu_cycle.h"

#include <CFString.h>
#include <Files.h>
#include <MacErrors.h>
#include <PascalStrings.h>
#include "plugin/entry/plugin_instance.h"
#include "plugin/menu/menu_pool.h"
#include "plugin/prefs/preferences.h"

AEDesc gSavedContext = {typeNull, nullptr};
EventHandlerRef gMenuHandlerRef = nullptr;
CFBundleRef gPluginBundle = nullptr;
Boolean gForceAll = false;
Str31 gPluginTitle;

namespace {

// "Vantorel" and its NUL.
constexpr unsigned char kTitleFallback[] = {9, 'V', 'a', 'n', 't', 'o', 'r', 'e', 'l', 0};
constexpr CFIndex kTitleBufferSize = 30;
constexpr SInt32 kPlaceholderCommand = 1;

}  // namespace

// Resetting to typeNull after disposal makes later calls, from the next ExamineContext or a
// handled command, return at once.
void DisposeSavedContext() {
  if (gSavedContext.descriptorType == typeNull) return;
  AEDisposeDesc(&gSavedContext);
  gSavedContext.descriptorType = typeNull;
  gSavedContext.dataHandle = nullptr;
}

OSStatus ExamineContext(void* thisInstance, const AEDesc* inContext, AEDescList* outCommandPairs) {
  auto* instance = static_cast<PluginInstance*>(thisInstance);

  DisposeSavedContext();
  gMenuHandlerRef = nullptr;
  if (!inContext || inContext->descriptorType == typeNull) return noErr;

  // Only item 1 is examined; the root submenu tells the user about anything else.
  // A short typeFSS item would leave part of the FSSpec unset: it is no file.
  FSSpec item = {};
  AEKeyword keyword;
  DescType actualType;
  Size actualSize = 0;
  if (AEGetNthPtr(inContext, 1, typeFSS, &keyword, &actualType, &item, sizeof item, &actualSize) !=
          noErr ||
      actualSize != sizeof item) {
    return noErr;
  }
  FSRef ref;
  if (FSpMakeFSRef(&item, &ref) != noErr) return noErr;

  if (IsHostExcluded()) return noErr;
  LoadPreferences();

  // Caps Lock as the only modifier sets gForceAll and skips the preference test that hides the
  // item when neither commands nor contents are enabled.
  if (GetCurrentKeyModifiers() == alphaLock) {
    gForceAll = true;
  } else {
    if (!(gPrefs[kPrefsMenuByte] & (kPrefShowCommands | kPrefShowContents))) return noErr;
    gForceAll = false;
  }

  gPluginBundle = instance->bundle;

  for (int k = 0; k < kPoolSize; ++k) CreateNewMenu(0, 0, &gMenuPool[k]);

  LoadTaggedTitle(gPluginBundle, CFSTR("Plugin name"), kTitleBufferSize, kTitleFallback,
                  gPluginTitle);

  // The submenu is given one entry now; pointing at the title item attaches the root pool menu in
  // its place.
  AEDescList placeholder;
  AECreateList(nullptr, 0, false, &placeholder);
  AddCommandPair(tb::PStr(" "), kPlaceholderCommand, &placeholder);
  AddSubmenuPair(outCommandPairs, gPluginTitle, &placeholder);
  AEDisposeDesc(&placeholder);

  // This copy outlives the host's descriptor and is passed to the handler as user data, so
  // submenus built later see the same selection.
  AEDuplicateDesc(inContext, &gSavedContext);

  static const EventTypeSpec kMenuEvents[] = {
      {kEventClassCommand, kEventCommandProcess},
      {kEventClassMenu, kEventMenuTargetItem},
  };
  InstallEventHandler(GetApplicationEventTarget(), NewEventHandlerUPP(MenuEventHandler), 2,
                      kMenuEvents, &gSavedContext, &gMenuHandlerRef);
  return noErr;
}

void PostMenuCleanup(void* thisInstance) {
  if (!gMenuHandlerRef) return;
  RemoveEventHandler(gMenuHandlerRef);
  gMenuHandlerRef = nullptr;
  for (int k = 0; k < kPoolSize; ++k) {
    DisposeMenu(gMenuPool[k]);
    gMenuPool[k] = nullptr;
  }
}
