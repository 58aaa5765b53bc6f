/*
 * Builds the application's menu bar from an interface-file model. SetMenuBar creates one menu per
 * model menu, and FillMenu fills each one with its title and items, recursing into submenus. The
 * finished list replaces the stored bar only when every menu was made; after that the screen
 * driver is told. MenuBarMenus hands out the stored references by value without retaining them.
 */
#include "toolbox/windows/menu_bar.h"

#include "toolbox/cf/string.h"
#include "toolbox/host/ScreenDriver.h"
#include "toolbox/host/WindowView.h"

namespace tb::windows {
namespace {

// Never destroyed: an application keeps its menu bar to the end, and its menus stay reachable
// after static destructors have run.
std::vector<MenuRef>& Bar() {
  static auto* bar = new std::vector<MenuRef>;
  return *bar;
}

OSStatus FillMenu(MenuRef menu, const std::u16string& title,
                  const std::vector<tb::nib::MenuItemModel>& items) {
  CFStringRef text = tb::CFStringFromUtf16(title);
  if (!text) return memFullErr;
  SetMenuTitleWithCFString(menu, text);
  CFRelease(text);
  for (const auto& item : items) {
    MenuItemIndex index = 0;
    // A separator is added as a "-" item carrying the separator attribute.
    CFStringRef itemText = tb::CFStringFromUtf16(item.separator ? u"-" : item.title);
    if (!itemText) return memFullErr;
    OSStatus err = AppendMenuItemTextWithCFString(
        menu, itemText, item.separator ? MenuItemAttributes{kMenuItemAttrSeparator} : 0,
        item.command, &index);
    CFRelease(itemText);
    if (err != noErr) return err;
    if (item.key) SetItemCmd(menu, index, static_cast<CharParameter>(item.key));
    if (!item.enabled) DisableMenuItem(menu, index);
    if (item.hasSubmenu) {
      MenuRef submenu = nullptr;
      err = CreateNewMenu(0, 0, &submenu);
      if (err != noErr) return err;
      err = FillMenu(submenu, item.submenuTitle, item.submenu);
      if (err == noErr) err = SetMenuItemHierarchicalMenu(menu, index, submenu);
      // Released whether or not the attachment worked, so a failure leaks no submenu.
      ReleaseMenu(submenu);  // the item keeps its own reference
      if (err != noErr) return err;
    }
  }
  return noErr;
}

}  // namespace

OSStatus SetMenuBar(const tb::nib::MenuBarModel& model) {
  std::vector<MenuRef> menus;
  for (const auto& m : model.menus) {
    MenuRef menu = nullptr;
    OSStatus err = CreateNewMenu(m.id, 0, &menu);
    if (err == noErr) err = FillMenu(menu, m.title, m.items);
    // Any failure releases every menu made so far, and the current bar stays as it was.
    if (err != noErr) {
      if (menu) ReleaseMenu(menu);
      for (MenuRef made : menus) ReleaseMenu(made);
      return err;
    }
    menus.push_back(menu);
  }
  for (MenuRef old : Bar()) ReleaseMenu(old);
  Bar() = std::move(menus);
  tb::drivers::ReportMenuBarChanged();
  return noErr;
}

std::vector<MenuRef> MenuBarMenus() {
  return Bar();
}

}  // namespace tb::windows
