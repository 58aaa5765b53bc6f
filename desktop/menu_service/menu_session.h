// The toolbox's one open contextual menu, driven for the menu trees clients read.
//
// The plug-in fills its submenus from a pool of menus, one per depth, so a submenu's items last
// only until the pointer reaches a sibling. A client reads a tree long after it was pointed at,
// so each submenu's items are copied into the tree when it is filled; pointing later only moves
// along the path from the last one pointed at, as a person's pointer would. One tree at a time
// is the live one, the one the toolbox's menu is open for; any other is made live by opening
// its question's menu again, and its items are then found by their places and texts.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "desktop/cmm/menu_tracking.h"
#include "desktop/menu_service/menu_tree.h"

namespace desktop::menu_service {

// What one tree may hold: a client pointing through every submenu of a large folder tree would
// otherwise grow the service without end.
inline constexpr size_t kMaxTreeItems = 50000;

class MenuSession {
 public:
  explicit MenuSession(cmm::MenuTracking& tracking) : tracking_(tracking) {}
  ~MenuSession();
  MenuSession(const MenuSession&) = delete;
  MenuSession& operator=(const MenuSession&) = delete;

  // Opens the menu of a new tree's question and copies its first level, then fills submenus
  // breadth first down to `depth` levels below it while the tree holds at most `budget` items;
  // a submenu whose items would pass the budget is left to be filled when pointed at. False
  // when an item asked about is gone or no plug-in gave the click a menu.
  bool Open(MenuTree& tree, int depth, size_t budget);
  // Makes the tree the live one, opening its question's menu again when it is not.
  bool Live(MenuTree& tree);
  // Fills the node's submenu as the pointer reaching it would: true when it was filled now,
  // false when it was already, or the node has none, or the menu no longer matches the tree.
  bool Fill(MenuTree& tree, int32_t id);
  // Chooses the node's item with `modifiers` held and closes the menu. False (nothing chosen)
  // when the item cannot be chosen or is no longer in the menu.
  bool Choose(MenuTree& tree, int32_t id, UInt32 modifiers, cmm::ChoiceResult* result = nullptr);
  // Points along the path to the node and returns the toolbox menu its submenu is now (for a
  // pop-up of the service's own), or nullptr.
  MenuRef PointTo(MenuTree& tree, int32_t id);
  // A pop-up of the service's own showed part of the menu and the person chose `item` of `menu`
  // there (nothing: item 0), kEventCommandProcess having returned `commandResult`: the choice
  // is carried out as Choose's, and the menu closes.
  void Finish(MenuRef menu, MenuItemIndex item, OSStatus commandResult);
  // Closes the menu without a choice.
  void Close();
  // The tree is going away: the menu closes if it is the live one.
  void Forget(const MenuTree& tree);

  const MenuTree* live() const { return tree_; }

 private:
  void Copy(MenuTree& tree, int32_t parent, MenuRef menu);
  std::vector<int32_t> PathTo(const MenuTree& tree, int32_t id) const;
  // Moves the pointer along the path of nodes (from where it last was), finding each item
  // again in the toolbox's menu: `holder` is the menu holding the last item and `submenu` the
  // submenu it has now (for an empty path: none, and the root menu).
  bool PointAlong(MenuTree& tree, std::span<const int32_t> path, MenuRef* holder, MenuRef* submenu);

  cmm::MenuTracking& tracking_;
  MenuTree* tree_ = nullptr;
  std::vector<MenuItemIndex> pointed_;
};

}  // namespace desktop::menu_service
