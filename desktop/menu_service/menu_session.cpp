#include "desktop/menu_service/menu_session.h"

#include <algorithm>
#include <deque>

#include <CFString.h>
#include <DriverInput.h>
#include <HostStrings.h>
#include <MacErrors.h>
#include <MenuView.h>

namespace desktop::menu_service {
namespace {

std::string TextOf(const tb::menus::Item& item) {
  CFStringRef string = tb::CFStringFromUtf16(item.text);
  std::string text = tb::Utf8FromCFString(string);
  if (string) CFRelease(string);
  std::erase(text, '\0');  // no client's strings hold one
  return text;
}

// Whether the toolbox's item is still the one the node was copied from.
bool Matches(const tb::menus::Menu* view, const Node& node) {
  if (!view || node.index < 1 || node.index > view->items.size()) return false;
  const tb::menus::Item& item = view->items[node.index - 1];
  return !item.separator() && TextOf(item) == node.text;
}

}  // namespace

MenuSession::~MenuSession() {
  Close();
}

bool MenuSession::Open(const std::vector<FSSpec>& items, UInt32 modifiers, int depth,
                       size_t budget) {
  Close();
  MenuRef root = tracking_.Open(items, modifiers, false);
  if (!root) return false;
  open_ = true;
  nodes_.push_back({});
  nodes_[0].filled = true;
  Copy(nodes_[0], root);
  size_t total = nodes_.size() - 1;

  struct Pending {
    int32_t id;
    int level;
  };
  std::deque<Pending> queue;
  for (int32_t child : nodes_[0].children)
    if (nodes_[child].submenu) queue.push_back({child, 1});
  while (!queue.empty()) {
    Pending next = queue.front();
    queue.pop_front();
    if (next.level > depth || !nodes_[next.id].enabled) continue;
    MenuRef holder = nullptr, submenu = nullptr;
    if (!PointAlong(PathTo(next.id), &holder, &submenu) || !submenu) continue;
    auto count = static_cast<size_t>(CountMenuItems(submenu));
    if (total + count > budget) continue;  // left for when the person points at it
    Copy(nodes_[next.id], submenu);
    nodes_[next.id].filled = true;
    total += count;
    for (int32_t child : nodes_[next.id].children)
      if (nodes_[child].submenu) queue.push_back({child, next.level + 1});
  }
  return true;
}

void MenuSession::Copy(Node& parent, MenuRef menu) {
  const int32_t parentID = parent.id;
  const tb::menus::Menu* view = tb::menus::View(menu);
  if (!view) return;
  for (size_t i = 0; i < view->items.size(); ++i) {
    const tb::menus::Item& item = view->items[i];
    Node node;
    node.id = static_cast<int32_t>(nodes_.size());
    node.parent = parentID;
    node.index = static_cast<MenuItemIndex>(i + 1);
    node.separator = item.separator();
    node.enabled = item.enabled() && view->enabled && !node.separator;
    node.text = node.separator ? "" : TextOf(item);
    node.submenu = item.submenu != nullptr;
    if (item.iconType == kMenuIconRefType && item.icon) {
      node.icon = static_cast<IconRef>(item.icon);
      AcquireIconRef(node.icon);
    }
    nodes_.push_back(std::move(node));
    nodes_[parentID].children.push_back(nodes_.back().id);
  }
}

std::vector<MenuItemIndex> MenuSession::PathTo(int32_t id) const {
  std::vector<MenuItemIndex> path;
  for (int32_t at = id; at > 0; at = nodes_[at].parent) path.push_back(nodes_[at].index);
  std::reverse(path.begin(), path.end());
  return path;
}

bool MenuSession::PointAlong(std::span<const MenuItemIndex> path, MenuRef* holder,
                             MenuRef* submenu) {
  size_t common = 0;
  while (common < std::min(path.size(), pointed_.size()) && path[common] == pointed_[common])
    ++common;
  MenuRef menu = tracking_.menu();
  *holder = nullptr;
  *submenu = menu;
  int32_t at = 0;
  for (size_t step = 0; step < path.size(); ++step) {
    const Node& parent = nodes_[at];
    if (path[step] < 1 || path[step] > parent.children.size()) break;
    const Node& node = nodes_[parent.children[path[step] - 1]];
    if (!node.enabled || !Matches(tb::menus::View(menu), node)) break;
    // Only where the path leaves the last one does the pointer move: the menus before that
    // point still hold what it filled.
    if (step >= common) tb::menus::SendTargetItem(menu, node.index);
    pointed_.assign(path.begin(), path.begin() + step + 1);
    *holder = menu;
    MenuRef next = nullptr;
    GetMenuItemHierarchicalMenu(menu, node.index, &next);
    *submenu = next;
    at = node.id;
    if (step + 1 == path.size()) return true;
    if (!next) break;
    menu = next;
  }
  if (path.empty()) return menu != nullptr;
  pointed_.clear();  // the menu changed under the tree: start again from the top next time
  return false;
}

bool MenuSession::Fill(int32_t id) {
  Node* node = id > 0 && id < static_cast<int32_t>(nodes_.size()) ? &nodes_[id] : nullptr;
  if (!node || !node->submenu || node->filled || !node->enabled) return false;
  MenuRef holder = nullptr, submenu = nullptr;
  if (!PointAlong(PathTo(id), &holder, &submenu) || !submenu) return false;
  Copy(nodes_[id], submenu);
  nodes_[id].filled = true;
  return true;
}

MenuRef MenuSession::PointTo(int32_t id) {
  if (!Find(id)) return nullptr;
  MenuRef holder = nullptr, submenu = nullptr;
  if (!PointAlong(PathTo(id), &holder, &submenu)) return nullptr;
  return submenu;
}

bool MenuSession::Choose(int32_t id, UInt32 modifiers, cmm::ChoiceResult* result) {
  const Node* node = id > 0 ? Find(id) : nullptr;
  if (!node || !node->enabled) return false;
  MenuRef holder = nullptr, submenu = nullptr;
  if (!PointAlong(PathTo(id), &holder, &submenu)) return false;
  MenuItemIndex index = node->index;
  MenuItemAttributes attributes = 0;
  GetMenuItemAttributes(holder, index, &attributes);
  // An item with a submenu opens it, unless its owner made the item itself choosable too.
  if (submenu && !(attributes & kMenuItemAttrSubmenuParentChoosable)) return false;
  tb::events::SetCurrentKeyModifiers(modifiers);
  MenuCommand command = 0;
  GetMenuItemCommandID(holder, index, &command);
  OSStatus commandResult = eventNotHandledErr;
  if (command != 0) commandResult = tb::menus::SendCommandProcess(holder, index);
  cmm::ChoiceResult choice = tracking_.Finish(holder, index, commandResult);
  if (result) *result = choice;
  Clear();
  return true;
}

void MenuSession::Finish(MenuRef menu, MenuItemIndex item, OSStatus commandResult) {
  if (open_) tracking_.Finish(menu, item, commandResult);
  Clear();
}

void MenuSession::Close() {
  if (open_) tracking_.Close();
  Clear();
}

void MenuSession::Clear() {
  for (Node& node : nodes_)
    if (node.icon) ReleaseIconRef(node.icon);
  nodes_.clear();
  pointed_.clear();
  open_ = false;
}

const Node* MenuSession::Find(int32_t id) const {
  return id >= 0 && id < static_cast<int32_t>(nodes_.size()) ? &nodes_[id] : nullptr;
}

}  // namespace desktop::menu_service
