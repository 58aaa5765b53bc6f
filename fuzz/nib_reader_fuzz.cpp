// Interface files on arbitrary bytes: the reader refuses them or gives a model within the
// format's limits (frames that fit a Rect, values within their range, bounded nesting and
// object count), and the Menu Manager builds whatever menu bar the model holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "toolbox/windows/menu_bar.h"
#include "toolbox/windows/nib_model.h"

namespace {

bool FrameFits(const Rect& r) {
  return r.right >= r.left && r.bottom >= r.top;
}

// Items counted, depth checked.
size_t CheckItems(const std::vector<tb::nib::MenuItemModel>& items, int depth) {
  if (depth > tb::nib::kMaxMenuDepth) abort();
  size_t count = items.size();
  for (const auto& item : items) {
    if (!item.hasSubmenu && !item.submenu.empty()) abort();
    count += CheckItems(item.submenu, depth + 1);
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto model = tb::nib::ReadInterface(std::span<const uint8_t>(data, size));
  if (!model) return 0;
  size_t objects = 0;
  for (const auto& window : model->windows) {
    ++objects;
    if (window.name.empty() || !FrameFits(window.bounds)) abort();
    for (const auto& control : window.controls) {
      ++objects;
      if (!control.kind || !FrameFits(control.bounds)) abort();
      if (control.maximum >= control.minimum &&
          (control.value < control.minimum || control.value > control.maximum)) {
        abort();
      }
    }
  }
  for (const auto& bar : model->menuBars) {
    ++objects;
    if (bar.name.empty()) abort();
    for (const auto& menu : bar.menus) {
      ++objects;
      if (menu.id < 1) abort();
      objects += CheckItems(menu.items, 1);
    }
    if (tb::windows::SetMenuBar(bar) != noErr) abort();
  }
  if (objects > tb::nib::kMaxObjects) abort();
  return 0;
}
