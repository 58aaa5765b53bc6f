// Items found, enabled and disabled by command, in one menu or (a null menu) in the menu bar.
#include <gtest/gtest.h>

#include <string_view>

#include <Menus.h>
#include "toolbox/host/WindowView.h"
#include "toolbox/windows/menu_bar.h"
#include "toolbox/windows/nib_model.h"

namespace {

// Two menus: ABOT appears as App item 1 and File item 2, and File's third item, More, opens a
// submenu whose one item is DEEP.
constexpr std::string_view kBar = R"(<interface>
  <menubar name="Bar">
    <menu title="App"><item title="About" command="ABOT"/><item title="Quit" command="QUIT" key="Q"/></menu>
    <menu title="File"><item title="Install" command="INST"/><item title="Again" command="ABOT"/>
      <item title="More"><menu title="More"><item title="Deep" command="DEEP"/></menu></item></menu>
  </menubar></interface>)";

class MenuBarCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    auto model =
        tb::nib::ReadInterface({reinterpret_cast<const uint8_t*>(kBar.data()), kBar.size()});
    ASSERT_TRUE(model);
    ASSERT_EQ(tb::windows::SetMenuBar(model->menuBars.at(0)), noErr);
    menus_ = tb::windows::MenuBarMenus();
    // Only the two top-level menus belong to the bar; the More submenu is not among them.
    ASSERT_EQ(menus_.size(), 2u);
  }
  // An empty bar releases the menus.
  void TearDown() override { tb::windows::SetMenuBar({}); }
  std::vector<MenuRef> menus_;
};

// One lookup: nth is the occurrence of the command, counted from 1, and item is the expected index
// within the menu found.
struct Found {
  MenuCommand command;
  UInt32 nth;
  int menu;  // index into the bar, -1: not found
  MenuItemIndex item;
};

class FindInBar : public MenuBarCommands, public ::testing::WithParamInterface<Found> {};

TEST_P(FindInBar, NullMenuSearchesTheBarLeftToRight) {
  const Found& c = GetParam();
  MenuRef menu = nullptr;
  MenuItemIndex item = 0;
  OSStatus err = GetIndMenuItemWithCommandID(nullptr, c.command, c.nth, &menu, &item);
  if (c.menu < 0) {
    EXPECT_EQ(err, menuItemNotFoundErr);
    return;
  }
  ASSERT_EQ(err, noErr);
  MenuRef expected = menus_[static_cast<size_t>(c.menu)];
  // DEEP lives in the submenu of File's third item, so the expected menu is that submenu, not File
  // itself.
  if (c.command == 'DEEP') GetMenuItemHierarchicalMenu(expected, 3, &expected);
  EXPECT_EQ(menu, expected);
  EXPECT_EQ(item, c.item);
}

INSTANTIATE_TEST_SUITE_P(Commands, FindInBar,
                         ::testing::Values(Found{'ABOT', 1, 0, 1}, Found{'ABOT', 2, 1, 2},
                                           Found{'ABOT', 3, -1, 0}, Found{'INST', 1, 1, 1},
                                           Found{'QUIT', 1, 0, 2}, Found{'DEEP', 1, 1, 1},
                                           Found{'NONE', 1, -1, 0}));

TEST_F(MenuBarCommands, EnableAndDisableTouchTheFirstItemOnly) {
  // Only App's About is disabled; the second ABOT, Again in File, stays enabled.
  DisableMenuCommand(nullptr, 'ABOT');
  EXPECT_FALSE(IsMenuItemEnabled(menus_[0], 1));
  EXPECT_TRUE(IsMenuItemEnabled(menus_[1], 2));
  EXPECT_FALSE(IsMenuCommandEnabled(nullptr, 'ABOT'));
  EXPECT_TRUE(IsMenuItemEnabled(menus_[0], 0));  // the menu itself stays enabled
  EnableMenuCommand(nullptr, 'ABOT');
  EXPECT_TRUE(IsMenuCommandEnabled(nullptr, 'ABOT'));
}

TEST_F(MenuBarCommands, AMissingCommandChangesNothing) {
  DisableMenuCommand(nullptr, 'NONE');
  // INST is in File, so a search in App alone finds nothing to disable.
  DisableMenuCommand(menus_[0], 'INST');  // in the other menu: not found in this one
  for (MenuRef menu : menus_) {
    // The loop starts at 0 so each menu's own enabled state is checked along with its items.
    for (MenuItemIndex i = 0; i <= CountMenuItems(menu); ++i)
      EXPECT_TRUE(IsMenuItemEnabled(menu, i));
  }
  EXPECT_FALSE(IsMenuCommandEnabled(nullptr, 'NONE'));
}

TEST_F(MenuBarCommands, AWholeMenuFoundByCommand) {
  MenuRef menu = nullptr;
  MenuItemIndex item = 0;
  ASSERT_EQ(GetIndMenuItemWithCommandID(nullptr, 'INST', 1, &menu, &item), noErr);
  // Item 0 stands for the whole menu found, here File.
  DisableMenuItem(menu, 0);
  EXPECT_FALSE(IsMenuItemEnabled(menus_[1], 0));
  EXPECT_TRUE(IsMenuItemEnabled(menus_[1], 1));  // the items keep their own state
  EXPECT_TRUE(IsMenuItemEnabled(menus_[0], 0));
  EnableMenuItem(menu, 0);
  EXPECT_TRUE(IsMenuItemEnabled(menus_[1], 0));
}

// No fixture, so no menu bar is set.
TEST(MenuBarCommandsEmpty, NoMenuBarFindsNothing) {
  MenuRef menu = nullptr;
  EXPECT_EQ(GetIndMenuItemWithCommandID(nullptr, 'ABOT', 1, &menu, nullptr), menuItemNotFoundErr);
  // nth 0 is refused as a parameter error rather than treated as not found; a null item pointer is
  // accepted.
  EXPECT_EQ(GetIndMenuItemWithCommandID(nullptr, 'ABOT', 0, &menu, nullptr), paramErr);
  EnableMenuCommand(nullptr, 'ABOT');  // nothing to do, and no crash
}

}  // namespace
