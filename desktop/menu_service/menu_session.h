// One contextual menu held open for a client on the session bus, as a tree of items the client
// reads level by level.
//
// The plug-in fills its submenus from a pool of menus, one per depth, so a submenu's items last
// only until the pointer reaches a sibling. The client reads the menu long after it was pointed
// at, so each submenu's items are copied into nodes when it is filled; pointing later only
// moves along the path from the last one pointed at, as a person's pointer would.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <IconServices.h>
#include "desktop/cmm/menu_tracking.h"

namespace desktop::menu_service {

struct Node {
  int32_t id = 0;
  int32_t parent = -1;
  MenuItemIndex index = 0;  // the item's place in its toolbox menu (1-based); 0 for the root
  std::string text;         // UTF-8, as the menu shows it
  bool enabled = true;
  bool separator = false;
  bool submenu = false;    // the item opens a submenu
  bool filled = false;     // its items were read (the root always is)
  IconRef icon = nullptr;  // retained while the node lives
  std::vector<int32_t> children;
};

class MenuSession {
 public:
  explicit MenuSession(cmm::MenuTracking& tracking) : tracking_(tracking) {}
  ~MenuSession();
  MenuSession(const MenuSession&) = delete;
  MenuSession& operator=(const MenuSession&) = delete;

  // A click on `items` with `modifiers` down. Then submenus are filled breadth first down to
  // `depth` levels below the menu while the tree holds at most `budget` items; a submenu whose
  // items would pass the budget is left to be filled when pointed at. False when no plug-in
  // gave the click a menu.
  bool Open(const std::vector<FSSpec>& items, UInt32 modifiers, int depth, size_t budget);
  // Fills the node's submenu as the pointer reaching it would: true when it was filled now,
  // false when it was already, or the node has none, or the menu no longer matches the tree.
  bool Fill(int32_t id);
  // Chooses the node's item with `modifiers` held and closes the menu. False (nothing chosen,
  // the menu still open) when the item cannot be chosen or the menu changed under the tree.
  bool Choose(int32_t id, UInt32 modifiers, cmm::ChoiceResult* result = nullptr);
  // Points along the path to the node and returns the toolbox menu its submenu is now (for a
  // pop-up of the service's own), or nullptr.
  MenuRef PointTo(int32_t id);
  // A pop-up of the service's own showed part of the menu and the person chose `item` of `menu`
  // there (nothing: item 0), kEventCommandProcess having returned `commandResult`: the choice
  // is carried out as Choose's, and the menu closes.
  void Finish(MenuRef menu, MenuItemIndex item, OSStatus commandResult);
  // Closes the menu without a choice.
  void Close();

  bool open() const { return open_; }
  const Node* Find(int32_t id) const;
  size_t size() const { return nodes_.size(); }

 private:
  void Copy(Node& parent, MenuRef menu);
  std::vector<MenuItemIndex> PathTo(int32_t id) const;
  // Moves the pointer along the path (from where it last was), checking that each item is still
  // the one the tree holds: `holder` is the menu holding the last item and `submenu` the submenu
  // it has now (for an empty path: none, and the root menu).
  bool PointAlong(std::span<const MenuItemIndex> path, MenuRef* holder, MenuRef* submenu);
  void Clear();

  cmm::MenuTracking& tracking_;
  std::vector<Node> nodes_;  // nodes_[id]
  std::vector<MenuItemIndex> pointed_;
  bool open_ = false;
};

}  // namespace desktop::menu_service
