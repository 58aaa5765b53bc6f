// A contextual menu as the service keeps it for a client: the question that opened it and the
// items read so far, as a tree the client reads level by level. The tree outlives the toolbox's
// menu: a file manager asks ahead of the click, for several menus at once, and chooses long
// after asking, so a tree whose menu was ended is opened again from its question when it is
// needed, and its items found again by their places and texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <Files.h>
#include <IconServices.h>
#include <Menus.h>

namespace desktop::menu_service {

// A click: the items clicked and the modifier keys held (the toolbox's bits).
struct Question {
  std::vector<std::string> paths;  // absolute Linux paths, as bytes
  UInt32 modifiers = 0;
  bool operator==(const Question&) const = default;
};

// One step from a menu to one of its items: its place (1-based) and its text as the client
// was shown it.
struct Step {
  uint32_t index = 0;
  std::string label;
};

struct Node {
  int32_t id = 0;
  int32_t parent = -1;
  MenuItemIndex index = 0;  // the item's place in its toolbox menu (1-based); 0 for the root
  std::string text;         // UTF-8, as the toolbox's menu holds it
  bool enabled = true;
  bool separator = false;
  bool submenu = false;    // the item opens a submenu
  bool choosable = false;  // ... and can be chosen itself too
  bool filled = false;     // its items were read (the root always is)
  IconRef icon = nullptr;  // retained while the node lives
  std::vector<int32_t> children;
};

class MenuTree {
 public:
  explicit MenuTree(Question question) : question_(std::move(question)) {}
  ~MenuTree();
  MenuTree(const MenuTree&) = delete;
  MenuTree& operator=(const MenuTree&) = delete;

  const Question& question() const { return question_; }
  const Node* Find(int32_t id) const;
  Node* Find(int32_t id);
  size_t size() const { return nodes_.size(); }
  // A new node under `parent` (-1: the root), retaining its icon.
  Node& Add(int32_t parent, Node node);

 private:
  Question question_;
  std::vector<Node> nodes_;  // nodes_[id]
};

}  // namespace desktop::menu_service
