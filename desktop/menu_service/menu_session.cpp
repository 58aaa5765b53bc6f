/*
 * Drives the toolbox's single open contextual menu for MenuTree snapshots. Live reopens a tree's
 * question's menu through the tracking object when another tree held it. Open copies the root
 * level and fills submenus breadth first. Fill, PointTo and Choose turn a node id into a path with
 * PathTo and walk it with PointAlong, which finds each item again with Locate. tree_ and pointed_
 * are cleared together whenever the menu closes or finishes, so the next call reopens it from the
 * top.
 */
#include "desktop/menu_service/menu_session.h"

#include <algorithm>
#include <deque>

#include <CFString.h>
#include <DriverInput.h>
#include <HostStrings.h>
#include <MacErrors.h>
#include <MenuView.h>
#include "desktop/script/item_paths.h"

namespace desktop::menu_service {
namespace {

// The UTF-16 item text goes through a CFString to UTF-8, and the CFString is released only when
// one was created. Stripping NULs lets the result compare equal to node.text.
std::string TextOf(const tb::menus::Item& item) {
  CFStringRef string = tb::CFStringFromUtf16(item.text);
  std::string text = tb::Utf8FromCFString(string);
  if (string) CFRelease(string);
  std::erase(text, '\0');  // no client's strings hold one
  return text;
}

// The node's item in the toolbox's menu: at its place when it is still there, else the one
// item with its text (an item added or removed before it moved it); 0 when it is gone.
MenuItemIndex Locate(MenuRef menu, Node& node) {
  // With no view of the menu, no item can be found.
  const tb::menus::Menu* view = tb::menus::View(menu);
  if (!view) return 0;
  auto holds = [&](MenuItemIndex index) {
    const tb::menus::Item& item = view->items[index - 1];
    return !item.separator() && TextOf(item) == node.text;
  };
  // The stored place is tried first. If an item inserted earlier pushed the node from 3 to 4, item
  // 3 no longer matches, the scan finds 4 and stores it, so the next lookup is direct.
  if (node.index >= 1 && node.index <= view->items.size() && holds(node.index)) return node.index;
  MenuItemIndex found = 0;
  for (MenuItemIndex index = 1; index <= view->items.size(); ++index) {
    if (!holds(index)) continue;
    if (found) return 0;  // two with its text: which one it was cannot be told
    found = index;
  }
  if (found) node.index = found;
  return found;
}

}  // namespace

MenuSession::~MenuSession() {
  Close();
}

bool MenuSession::Live(MenuTree& tree) {
  // Already live: no reopening, so pointed_ still describes the open menu.
  if (tree_ == &tree) return true;
  // The old menu is closed first, so a failure below leaves no tree live.
  Close();
  std::vector<FSSpec> items;
  for (const auto& path : tree.question().paths) {
    FSSpec spec;
    // A single path that no longer resolves fails the whole tree.
    if (!script::SpecForPath(path, &spec)) return false;
    items.push_back(spec);
  }
  if (items.empty() || !tracking_.Open(items, tree.question().modifiers, false)) return false;
  tree_ = &tree;
  return true;
}

bool MenuSession::Open(MenuTree& tree, int depth, size_t budget) {
  if (!Live(tree)) return false;
  Node root;
  root.filled = true;
  // The root is added under parent -1 and addressed as id 0 from here on.
  tree.Add(-1, std::move(root));
  Copy(tree, 0, tracking_.menu());
  // The root is not counted: 12 first-level items give a total of 12.
  size_t total = tree.size() - 1;
  budget = std::min(budget, kMaxTreeItems);

  struct Pending {
    int32_t id;
    int level;
  };
  std::deque<Pending> queue;
  for (int32_t child : tree.Find(0)->children)
    if (tree.Find(child)->submenu) queue.push_back({child, 1});
  while (!queue.empty()) {
    Pending next = queue.front();
    queue.pop_front();
    // Depth counts levels below the root: with depth 1 only first-level submenus are filled, and
    // their children, queued at level 2, are skipped. Disabled submenus are never filled.
    if (next.level > depth || !tree.Find(next.id)->enabled) continue;
    MenuRef holder = nullptr, submenu = nullptr;
    if (!PointAlong(tree, PathTo(tree, next.id), &holder, &submenu) || !submenu) continue;
    auto count = static_cast<size_t>(CountMenuItems(submenu));
    // The loop continues rather than stops: with total 40 and budget 50, a submenu of 20 is
    // skipped, but a later one of 5 is still filled.
    if (total + count > budget) continue;  // left for when the person points at it
    Copy(tree, next.id, submenu);
    tree.Find(next.id)->filled = true;
    total += count;
    for (int32_t child : tree.Find(next.id)->children)
      if (tree.Find(child)->submenu) queue.push_back({child, next.level + 1});
  }
  return true;
}

void MenuSession::Copy(MenuTree& tree, int32_t parent, MenuRef menu) {
  const tb::menus::Menu* view = tb::menus::View(menu);
  if (!view) return;
  for (size_t i = 0; i < view->items.size(); ++i) {
    const tb::menus::Item& item = view->items[i];
    Node node;
    node.index = static_cast<MenuItemIndex>(i + 1);
    node.separator = item.separator();
    // Separators and items in a disabled menu are never enabled, so Fill and Choose refuse them.
    node.enabled = item.enabled() && view->enabled && !node.separator;
    node.text = node.separator ? "" : TextOf(item);
    node.submenu = item.submenu != nullptr;
    MenuItemAttributes attributes = 0;
    GetMenuItemAttributes(menu, node.index, &attributes);
    node.choosable = node.submenu && (attributes & kMenuItemAttrSubmenuParentChoosable);
    if (item.iconType == kMenuIconRefType && item.icon) node.icon = static_cast<IconRef>(item.icon);
    tree.Add(parent, std::move(node));
  }
}

std::vector<int32_t> MenuSession::PathTo(const MenuTree& tree, int32_t id) const {
  std::vector<int32_t> path;
  // Parent links are followed up to the root (id 0), which is left out, so the root's path is
  // empty. Reversing the list puts it top-down.
  for (const Node* at = tree.Find(id); at && at->id > 0; at = tree.Find(at->parent))
    path.push_back(at->id);
  std::reverse(path.begin(), path.end());
  return path;
}

bool MenuSession::PointAlong(MenuTree& tree, std::span<const int32_t> path, MenuRef* holder,
                             MenuRef* submenu) {
  *holder = nullptr;
  *submenu = nullptr;
  if (!Live(tree)) return false;
  MenuRef menu = tracking_.menu();
  *submenu = menu;
  std::vector<MenuItemIndex> pointing;
  for (size_t step = 0; step < path.size(); ++step) {
    Node* node = tree.Find(path[step]);
    MenuItemIndex index = node && node->enabled ? Locate(menu, *node) : 0;
    if (!index) break;
    pointing.push_back(index);
    // Only where the path leaves the last one does the pointer move: the menus before that
    // point still hold what it filled.
    bool same = pointing.size() <= pointed_.size() &&
                std::equal(pointing.begin(), pointing.end(), pointed_.begin());
    if (!same) tb::menus::SendTargetItem(menu, index);
    // With pointed_ [2,5] and path [2,7], step one matches the prefix and sends nothing. Step two
    // differs and targets item 7.
    pointed_ = pointing;
    *holder = menu;
    MenuRef next = nullptr;
    GetMenuItemHierarchicalMenu(menu, index, &next);
    *submenu = next;
    // A leaf's submenu comes back null, and Fill and Open reject that.
    if (step + 1 == path.size()) return true;
    if (!next) break;
    menu = next;
  }
  // For an empty path, holder stays null and submenu is the root menu.
  if (path.empty()) return menu != nullptr;
  pointed_.clear();  // the menu changed under the tree: start again from the top next time
  return false;
}

bool MenuSession::Fill(MenuTree& tree, int32_t id) {
  Node* node = id > 0 ? tree.Find(id) : nullptr;
  if (!node || !node->submenu || node->filled || !node->enabled) return false;
  MenuRef holder = nullptr, submenu = nullptr;
  if (!PointAlong(tree, PathTo(tree, id), &holder, &submenu) || !submenu) return false;
  // The whole tree, root included, is checked against the cap, not Open's budget.
  if (tree.size() + static_cast<size_t>(CountMenuItems(submenu)) > kMaxTreeItems) return false;
  Copy(tree, id, submenu);
  tree.Find(id)->filled = true;
  return true;
}

MenuRef MenuSession::PointTo(MenuTree& tree, int32_t id) {
  if (!tree.Find(id)) return nullptr;
  MenuRef holder = nullptr, submenu = nullptr;
  if (!PointAlong(tree, PathTo(tree, id), &holder, &submenu)) return nullptr;
  return submenu;
}

bool MenuSession::Choose(MenuTree& tree, int32_t id, UInt32 modifiers, cmm::ChoiceResult* result) {
  const Node* node = id > 0 ? tree.Find(id) : nullptr;
  if (!node || !node->enabled) return false;
  MenuRef holder = nullptr, submenu = nullptr;
  if (!PointAlong(tree, PathTo(tree, id), &holder, &submenu)) return false;
  // The index is read again because Locate may have moved it.
  MenuItemIndex index = tree.Find(id)->index;
  MenuItemAttributes attributes = 0;
  GetMenuItemAttributes(holder, index, &attributes);
  // An item with a submenu opens it, unless its owner made the item itself choosable too.
  if (submenu && !(attributes & kMenuItemAttrSubmenuParentChoosable)) return false;
  // The modifiers are set before the command is sent, so its handlers see them.
  tb::events::SetCurrentKeyModifiers(modifiers);
  MenuCommand command = 0;
  GetMenuItemCommandID(holder, index, &command);
  OSStatus commandResult = eventNotHandledErr;
  // A command ID of 0 sends no command process, and eventNotHandledErr is passed on.
  if (command != 0) commandResult = tb::menus::SendCommandProcess(holder, index);
  cmm::ChoiceResult choice = tracking_.Finish(holder, index, commandResult);
  if (result) *result = choice;
  // The state is cleared directly, not through Close, so tracking_.Close is not called after
  // Finish.
  tree_ = nullptr;
  pointed_.clear();
  return true;
}

void MenuSession::Finish(MenuRef menu, MenuItemIndex item, OSStatus commandResult) {
  if (tree_) tracking_.Finish(menu, item, commandResult);
  tree_ = nullptr;
  pointed_.clear();
}

void MenuSession::Close() {
  if (tree_) tracking_.Close();
  tree_ = nullptr;
  pointed_.clear();
}

void MenuSession::Forget(const MenuTree& tree) {
  if (tree_ == &tree) Close();
}

}  // namespace desktop::menu_service
