/*
 * Drives one contextual-menu session on top of ContextualMenuHost. Open records the clicked items
 * as a typeFSS list in context_ and has the host build the menu. Point walks an index path,
 * sending the target-item event at each step. Choose or Finish hand an unhandled command to the
 * owning plug-in's HandleSelection with that context. Every ending runs Close, which tells the
 * screen driver, has the host clean up and disposes of context_, so the next Open starts from
 * nothing.
 */
#include "desktop/cmm/menu_tracking.h"

#include <CFString.h>
#include <CarbonEvents.h>
#include <DriverInput.h>
#include <HostStrings.h>
#include <MacErrors.h>
#include <MenuView.h>
#include <ScreenDriver.h>

namespace desktop::cmm {

MenuTracking::~MenuTracking() {
  // Closing here ends any session still open, so the plug-ins still get their cleanup.
  Close();
}

MenuRef MenuTracking::Open(const std::vector<FSSpec>& items, UInt32 modifiers, bool shown) {
  Close();
  // context_ is a list separate from the host's own and is kept for HandleSelection; Close has
  // just disposed of the previous one.
  AECreateList(nullptr, 0, false, &context_);
  for (const FSSpec& item : items) AEPutPtr(&context_, 0, typeFSS, &item, sizeof item);
  // The modifiers are set before the host asks the plug-ins, so they are current while the menu is
  // built.
  tb::events::SetCurrentKeyModifiers(modifiers);
  MenuRef menu = host_.OpenMenu(items);
  if (menu && shown) tb::drivers::ReportMenuOpened(menu);
  return menu;
}

PathResult MenuTracking::Point(std::span<const MenuItemIndex> path) {
  PathResult result;
  MenuRef menu = host_.menu();
  if (!menu) {
    result.error = PathError::noMenu;
    return result;
  }
  if (path.empty()) {
    result.error = PathError::emptyPath;
    return result;
  }
  // result is refilled at each step, so on failure it names the step and item that stopped the
  // walk: path {2, 5} into a submenu of 3 items stops at step 1, item 5, outOfRange.
  for (size_t step = 0; step < path.size(); ++step) {
    MenuItemIndex index = path[step];
    result.step = step;
    result.menu = menu;
    result.item = index;
    result.submenu = nullptr;
    const tb::menus::Menu* view = tb::menus::View(menu);
    // Indices are 1-based: 0, or anything past the last item, is out of range.
    if (!view || index < 1 || index > view->items.size()) {
      result.error = PathError::outOfRange;
      return result;
    }
    const tb::menus::Item& item = view->items[index - 1];
    if (!item.enabled() || item.separator()) {
      result.error = PathError::disabled;
      return result;
    }
    // The Menu Manager asks the handlers first, then opens whatever submenu the item has now.
    tb::menus::SendTargetItem(menu, index);
    MenuRef submenu = nullptr;
    GetMenuItemHierarchicalMenu(menu, index, &submenu);
    result.submenu = submenu;
    // Only the last step may lack a submenu; an earlier step without one stops here.
    if (step + 1 < path.size() && !submenu) {
      result.error = PathError::noSubmenu;
      return result;
    }
    menu = submenu;
  }
  return result;
}

ChoiceResult MenuTracking::Choose(std::span<const MenuItemIndex> path, UInt32 modifiers) {
  ChoiceResult result;
  result.path = Point(path);
  // A failed path returns before Close, so the menu stays open.
  if (result.path.error != PathError::none) return result;
  MenuRef menu = result.path.menu;
  MenuItemIndex item = result.path.item;
  // An item with a submenu opens it, unless its owner made the item itself choosable too.
  MenuItemAttributes attributes = 0;
  GetMenuItemAttributes(menu, item, &attributes);
  if (result.path.submenu && !(attributes & kMenuItemAttrSubmenuParentChoosable)) {
    result.path.error = PathError::hasSubmenu;
    return result;
  }
  CFStringRef text = nullptr;
  CopyMenuItemTextAsCFString(menu, item, &text);
  result.itemText = tb::Utf8FromCFString(text);
  if (text) CFRelease(text);

  // The modifiers are set again for the choice, since they can differ from those given to Open.
  tb::events::SetCurrentKeyModifiers(modifiers);
  GetMenuItemCommandID(menu, item, &result.command);
  // Only an item with a command ID makes a command event.
  if (result.command != 0) result.commandResult = tb::menus::SendCommandProcess(menu, item);
  // commandResult keeps its eventNotHandledErr default when no event was sent, so an item without
  // a command ID also reaches its plug-in, with command 0.
  if (result.commandResult == eventNotHandledErr) {
    if (const LoadedPlugin* owner = host_.OwnerOf(menu, item)) {
      result.handedToPlugin = true;
      result.selectionResult =
          (*owner->interface)
              ->HandleSelection(owner->interface, &context_, static_cast<SInt32>(result.command));
    }
  }
  Close();
  return result;
}

ChoiceResult MenuTracking::Finish(MenuRef menu, MenuItemIndex item, OSStatus commandResult) {
  ChoiceResult result;
  result.path.menu = menu;
  result.path.item = item;
  // A null menu or item 0 means nothing was chosen, and only Close runs.
  if (menu && item) {
    GetMenuItemCommandID(menu, item, &result.command);
    result.commandResult = commandResult;
    if (commandResult == eventNotHandledErr) {
      if (const LoadedPlugin* owner = host_.OwnerOf(menu, item)) {
        result.handedToPlugin = true;
        result.selectionResult =
            (*owner->interface)
                ->HandleSelection(owner->interface, &context_, static_cast<SInt32>(result.command));
      }
    }
  }
  Close();
  return result;
}

void MenuTracking::Close() {
  // The driver is told only while a menu is open, before the host disposes of it.
  if (MenuRef menu = host_.menu()) tb::drivers::ReportMenuClosed(menu);
  host_.CloseMenu();
  AEDisposeDesc(&context_);
}

}  // namespace desktop::cmm
