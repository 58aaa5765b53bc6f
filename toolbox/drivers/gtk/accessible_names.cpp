// Names for assistive technologies (screen readers find widgets through ATK and AT-SPI). A
// field has no words of its own: it takes the static text that labels it in the interface file,
// the one to its left on its row; a check box without a title takes the text to its right. A
// button drawn as an icon alone is named by its title.
#include <algorithm>
#include <string>

#include "toolbox/drivers/gtk/driver_private.h"

namespace tb::drivers::gtk {
namespace {

using tb::windows::ControlView;

bool SameRow(const Rect& a, const Rect& b) {
  return std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// The label's words as a name: "Name:" names a field "Name".
std::string NameOf(const std::u16string& text) {
  std::string name = Utf8(text);
  while (!name.empty() && (name.back() == ':' || name.back() == ' ')) name.pop_back();
  return name;
}

// The static text nearest the control on its row, to its left (or right).
const ControlView* LabelBeside(const std::vector<ControlView>& controls, const ControlView& c,
                               bool left) {
  const ControlView* best = nullptr;
  for (const auto& other : controls) {
    if (other.kind != kControlKindStaticText || !other.visible || other.text.empty()) continue;
    if (!SameRow(other.bounds, c.bounds)) continue;
    if (left ? other.bounds.right > c.bounds.left : other.bounds.left < c.bounds.right) continue;
    if (!best ||
        (left ? other.bounds.right > best->bounds.right : other.bounds.left < best->bounds.left)) {
      best = &other;
    }
  }
  return best;
}

void Relate(GtkWidget* label, GtkWidget* widget) {
  AtkObject* from = gtk_widget_get_accessible(label);
  AtkObject* to = gtk_widget_get_accessible(widget);
  AtkRelationSet* relations = atk_object_ref_relation_set(to);
  if (!atk_relation_set_contains_target(relations, ATK_RELATION_LABELLED_BY, from))
    atk_object_add_relationship(to, ATK_RELATION_LABELLED_BY, from);
  g_object_unref(relations);
  relations = atk_object_ref_relation_set(from);
  if (!atk_relation_set_contains_target(relations, ATK_RELATION_LABEL_FOR, to))
    atk_object_add_relationship(from, ATK_RELATION_LABEL_FOR, to);
  g_object_unref(relations);
}

}  // namespace

void SetAccessibleName(GtkWidget* widget, const std::string& name) {
  AtkObject* accessible = gtk_widget_get_accessible(widget);
  const gchar* now = atk_object_get_name(accessible);
  if (!now || name != now) atk_object_set_name(accessible, name.c_str());
}

void NameControls(const WindowWidgets& widgets, const tb::windows::WindowView& view) {
  for (const ControlView& c : view.controls) {
    auto made = widgets.controls.find(c.ref);
    if (made == widgets.controls.end()) continue;
    GtkWidget* widget = made->second.widget;
    const ControlView* label = nullptr;
    switch (c.kind) {
      case kControlKindEditText:
      case kControlKindPopupButton:
        label = LabelBeside(view.controls, c, true);
        break;
      case kControlKindCheckBox:
      case kControlKindRadioButton:
        if (c.title.empty()) label = LabelBeside(view.controls, c, false);
        break;
      case kControlKindPushButton:
        if (c.icon) SetAccessibleName(widget, Utf8(c.title));
        break;
      default:
        break;
    }
    if (!label) continue;
    SetAccessibleName(widget, NameOf(label->text));
    auto labelWidget = widgets.controls.find(label->ref);
    if (labelWidget != widgets.controls.end()) Relate(labelWidget->second.widget, widget);
  }
}

}  // namespace tb::drivers::gtk
