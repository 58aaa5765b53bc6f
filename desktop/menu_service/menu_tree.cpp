/*
 * Keeps the nodes in one vector indexed by id, so Find is only a range check and Add links a child
 * to its parent by id; Add takes an icon reference and the destructor gives it back.
 */
#include "desktop/menu_service/menu_tree.h"

namespace desktop::menu_service {

MenuTree::~MenuTree() {
  for (Node& node : nodes_)
    if (node.icon) ReleaseIconRef(node.icon);
}

const Node* MenuTree::Find(int32_t id) const {
  return id >= 0 && id < static_cast<int32_t>(nodes_.size()) ? &nodes_[id] : nullptr;
}

Node* MenuTree::Find(int32_t id) {
  return id >= 0 && id < static_cast<int32_t>(nodes_.size()) ? &nodes_[id] : nullptr;
}

Node& MenuTree::Add(int32_t parent, Node node) {
  node.id = static_cast<int32_t>(nodes_.size());
  node.parent = parent;
  if (node.icon) AcquireIconRef(node.icon);
  nodes_.push_back(std::move(node));
  // The parent is indexed only after the push_back, which may reallocate; the parent's id must
  // already be in the vector.
  if (parent >= 0) nodes_[parent].children.push_back(nodes_.back().id);
  return nodes_.back();
}

}  // namespace desktop::menu_service
