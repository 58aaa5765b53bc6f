#include <Controls.h>
#include <DriverInput.h>
#include <MacErrors.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "toolbox/drivers/gtk/driver_private.h"
#include "toolbox/host/MenuView.h"
#include "toolbox/host/PictureView.h"
#include "toolbox/host/WindowInput.h"
#include "toolbox/host/WindowView.h"

namespace tb::drivers::gtk {
namespace {

// A wrapping label as wide as its frame: GtkFixed sizes a window by its children's own sizes,
// and a label's would be the whole text on one line (too wide) or one word per line (too tall).
void WrapAtWidth(GtkLabel* label, int width) {
  PangoFontMetrics* metrics =
      pango_context_get_metrics(gtk_widget_get_pango_context(GTK_WIDGET(label)), nullptr, nullptr);
  // The label measures its characters as the wider of these two.
  int charWidth = std::max({1, pango_font_metrics_get_approximate_char_width(metrics),
                            pango_font_metrics_get_approximate_digit_width(metrics)});
  pango_font_metrics_unref(metrics);
  int chars = std::max(1, width * PANGO_SCALE / charWidth);
  gtk_label_set_width_chars(label, chars);
  gtk_label_set_max_width_chars(label, chars);
}

using tb::windows::ControlView;
using tb::windows::ToolbarItemKind;
using tb::windows::WindowView;

// Signal data: the driver and the control or window a widget stands for.
struct Target {
  Driver::Impl* impl;
  WindowRef window;
  ControlRef control;
};

Target* NewTarget(GtkWidget* widget, Driver::Impl* impl, WindowRef window, ControlRef control) {
  auto* target = new Target{impl, window, control};
  g_object_set_data_full(G_OBJECT(widget), "vantorel-target", target,
                         [](gpointer p) { delete static_cast<Target*>(p); });
  return target;
}

// After the user's input the widgets show the toolbox's state again (a click the toolbox
// refused leaves a check box as it was).
void Fed(Target* target) {
  target->impl->input = true;
  target->impl->Sync(target->window);
}

void OnClicked(GtkWidget*, gpointer p) {
  auto* target = static_cast<Target*>(p);
  if (target->impl->updating) return;
  tb::windows::ClickControl(target->control);
  Fed(target);
}

UInt16 CharCodeOf(const GdkEventKey* key) {
  switch (key->keyval) {
    case GDK_KEY_Return:
      return 13;
    case GDK_KEY_KP_Enter:
      return 3;
    case GDK_KEY_Escape:
      return 27;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
      return 9;
    case GDK_KEY_BackSpace:
      return 8;
    case GDK_KEY_Delete:
      return 127;
    default:
      break;
  }
  gunichar c = gdk_keyval_to_unicode(key->keyval);
  return c < 0x10000 ? static_cast<UInt16>(c) : 0;
}

// Keys the entry's own editing binds to Ctrl: select all, the clipboard, undo.
bool EditingKey(guint keyval) {
  switch (gdk_keyval_to_lower(keyval)) {
    case GDK_KEY_a:
    case GDK_KEY_c:
    case GDK_KEY_v:
    case GDK_KEY_x:
    case GDK_KEY_z:
    case GDK_KEY_y:
    case GDK_KEY_Insert:
      return true;
    default:
      return false;
  }
}

// Keys that mean something to the window rather than to the widget with the focus: Command
// (Ctrl or Super) keys, and in a text field Return, Enter and Escape. They go through the
// toolbox as the window's keys (the focused field's key filter first); every other key is the
// focused widget's own: a field edits, a button presses.
gboolean OnWindowKey(GtkWidget* toplevel, GdkEventKey* key, gpointer p) {
  auto* target = static_cast<Target*>(p);
  UInt32 modifiers = ModifiersFromGdk(key->state);
  UInt16 code = CharCodeOf(key);
  bool inField = GTK_IS_ENTRY(gtk_window_get_focus(GTK_WINDOW(toplevel)));
  bool command = (modifiers & cmdKey) && code >= 0x20 && !(inField && EditingKey(key->keyval));
  bool windowKey = inField && (code == 13 || code == 3 || code == 27);
  if (!command && !windowKey) return FALSE;
  tb::windows::PressKey(target->window, code, modifiers);
  Fed(target);
  return TRUE;
}

// What the entry is about to insert (typed, pasted or composed by an input method), each
// character through the field's key filter; a blocked one is left out. Line ends never reach
// a one-line field's filter, where they would mean Return.
void OnFieldInsert(GtkEditable* editable, const gchar* text, gint length, gint* position,
                   gpointer p) {
  auto* target = static_cast<Target*>(p);
  if (target->impl->updating) return;
  std::string given(text, length < 0 ? std::strlen(text) : size_t(length));
  std::string kept;
  UInt32 modifiers = CurrentModifiers();
  for (const gchar* c = given.c_str(); *c; c = g_utf8_next_char(c)) {
    gunichar u = g_utf8_get_char(c);
    if (u < 0x20 || u == 0x7F) continue;
    if (u >= 0x10000) {  // beyond one UTF-16 unit: no key filter can see it whole
      kept.append(c, g_utf8_next_char(c) - c);
      continue;
    }
    UInt16 code = static_cast<UInt16>(u);
    if (!tb::windows::FilterInsertedCharacter(target->control, &code, modifiers)) continue;
    char utf8[6];
    kept.append(utf8, g_unichar_to_utf8(code, utf8));
  }
  if (kept == given) return;
  g_signal_handlers_block_by_func(editable, reinterpret_cast<gpointer>(OnFieldInsert), p);
  gtk_editable_insert_text(editable, kept.c_str(), int(kept.size()), position);
  g_signal_handlers_unblock_by_func(editable, reinterpret_cast<gpointer>(OnFieldInsert), p);
  g_signal_stop_emission_by_name(editable, "insert-text");
}

// The toolbox's text follows the entry's edit; nothing is written back, so the caret and the
// selection stay where the person put them.
void OnFieldChanged(GtkEditable* editable, gpointer p) {
  auto* target = static_cast<Target*>(p);
  if (target->impl->updating) return;
  gchar* text = gtk_editable_get_chars(editable, 0, -1);
  glong units = 0;
  gunichar2* utf16 = g_utf8_to_utf16(text, -1, nullptr, &units, nullptr);
  g_free(text);
  if (!utf16) return;
  tb::windows::SetEditedText(
      target->control, std::u16string_view(reinterpret_cast<char16_t*>(utf16), size_t(units)));
  g_free(utf16);
  target->impl->input = true;
}

gboolean OnFieldFocus(GtkWidget*, GdkEvent*, gpointer p) {
  auto* target = static_cast<Target*>(p);
  if (target->impl->updating) return FALSE;
  tb::windows::ControlView control;
  WindowView view;
  if (tb::windows::DescribeWindow(target->window, &view)) {
    for (const auto& c : view.controls)
      if (c.ref == target->control && !c.focused) tb::windows::ClickControl(target->control);
  }
  return FALSE;
}

// A point of the toplevel in the window's content coordinates (those of its controls); false
// outside the content (the title bar, menu bar or toolbar).
bool ContentPoint(Target* target, double x, double y, Point* where) {
  auto found = target->impl->windows.find(target->window);
  if (found == target->impl->windows.end()) return false;
  const WindowWidgets& widgets = found->second;
  int fx = 0, fy = 0;
  if (!gtk_widget_translate_coordinates(widgets.window, widgets.fixed, int(x), int(y), &fx, &fy))
    return false;
  GtkAllocation content;
  gtk_widget_get_allocation(widgets.fixed, &content);
  if (fx < 0 || fy < 0 || fx >= content.width || fy >= content.height) return false;
  *where = Point{static_cast<SInt16>(fy), static_cast<SInt16>(fx)};
  return true;
}

// Seen before the widget under the pointer takes the press (the capture phase), as the
// window's handlers see a mouse-down before its controls do.
void OnWindowPress(GtkGestureMultiPress* gesture, gint, gdouble x, gdouble y, gpointer p) {
  // Only watching: the widget under the pointer keeps the whole press, double and triple
  // clicks included.
  gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_DENIED);
  auto* target = static_cast<Target*>(p);
  Point where;
  if (target->impl->updating || !ContentPoint(target, x, y, &where)) return;
  tb::windows::MouseDown(target->window, where);
  target->impl->input = true;
}

void OnWindowMotion(GtkEventControllerMotion* motion, gdouble x, gdouble y, gpointer p) {
  auto* target = static_cast<Target*>(p);
  Point where;
  if (!ContentPoint(target, x, y, &where)) return;
  tb::windows::MouseMoved(target->window, where);
  // The shape the window's handlers chose, where no widget shows its own.
  GtkWidget* widget = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(motion));
  GdkWindow* window = gtk_widget_get_window(widget);
  if (!window) return;
  if (tb::windows::CurrentThemeCursor() != kThemeIBeamCursor) {
    gdk_window_set_cursor(window, nullptr);  // the arrow
    return;
  }
  GdkCursor* ibeam = gdk_cursor_new_for_display(gdk_window_get_display(window), GDK_XTERM);
  gdk_window_set_cursor(window, ibeam);
  g_object_unref(ibeam);
}

// The window's own pointer events: presses and moves go to its handlers.
void WatchPointer(Target* target, GtkWidget* toplevel) {
  GtkGesture* press = gtk_gesture_multi_press_new(toplevel);
  gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(press), 0);
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(press), GTK_PHASE_CAPTURE);
  g_signal_connect(press, "pressed", G_CALLBACK(OnWindowPress), target);
  GtkEventController* motion = gtk_event_controller_motion_new(toplevel);
  gtk_event_controller_set_propagation_phase(motion, GTK_PHASE_CAPTURE);
  g_signal_connect(motion, "motion", G_CALLBACK(OnWindowMotion), target);
  // GTK 3 leaves controllers to their maker: they go with the window.
  g_object_set_data_full(G_OBJECT(toplevel), "vantorel-press", press, g_object_unref);
  g_object_set_data_full(G_OBJECT(toplevel), "vantorel-motion", motion, g_object_unref);
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer p) {
  auto* target = static_cast<Target*>(p);
  tb::windows::ClickCloseBox(target->window);
  target->impl->input = true;
  return TRUE;  // the window goes when the toolbox closes it
}

void OnToolbarButton(GtkWidget*, gpointer p) {
  auto* target = static_cast<Target*>(p);
  if (target->impl->updating) return;
  tb::windows::ClickToolbarButton(target->window);
  Fed(target);
}

void OnToolbarItem(GtkToolButton* button, gpointer p) {
  auto* target = static_cast<Target*>(p);
  auto index = GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(button), "vantorel-index"));
  tb::windows::ClickToolbarItem(target->window, index);
  Fed(target);
}

// A pop-up button's menu: the toolbox points along the path as the pointer moves, so that
// submenus fill on demand, and chooses the item the user clicks.
void OnPopupPressed(GtkWidget* button, gpointer p) {
  auto* target = static_cast<Target*>(p);
  if (target->impl->updating) return;
  MenuRef menu = GetControlPopupMenuHandle(target->control);
  if (!menu) return;
  auto source = std::make_shared<MenuSource>();
  ControlRef control = target->control;
  source->point = [control](const std::vector<MenuItemIndex>& path, MenuRef, MenuItemIndex) {
    MenuRef reached = nullptr;
    tb::windows::TrackPopupMenu(control, path, false, &reached);
    return reached;
  };
  Driver::Impl* impl = target->impl;
  // The choice may close the window, and its widgets' targets with it: only the driver is
  // touched after it.
  source->choose = [impl, control](const std::vector<MenuItemIndex>& path, MenuRef,
                                   MenuItemIndex item) {
    std::vector<MenuItemIndex> full = path;
    full.push_back(item);
    MenuRef reached = nullptr;
    tb::windows::TrackPopupMenu(control, full, true, &reached);
    impl->input = true;
  };
  if (impl->popupWidget) {
    gtk_widget_destroy(impl->popupWidget);
    g_object_unref(impl->popupWidget);
  }
  impl->popupWidget = BuildMenu(menu, source);
  g_signal_connect(impl->popupWidget, "deactivate", G_CALLBACK(+[](GtkMenuShell*, gpointer p) {
                     auto* target = static_cast<Target*>(p);
                     // The chosen item is activated after this: redraw once that is done.
                     WindowRef window = target->window;
                     Driver::Impl* impl = target->impl;
                     struct Later {
                       Driver::Impl* impl;
                       WindowRef window;
                     };
                     g_idle_add(
                         [](gpointer p) -> gboolean {
                           auto* later = static_cast<Later*>(p);
                           later->impl->Sync(later->window);
                           delete later;
                           return G_SOURCE_REMOVE;
                         },
                         new Later{impl, window});
                   }),
                   target);
  gtk_menu_popup_at_widget(GTK_MENU(impl->popupWidget), button, GDK_GRAVITY_SOUTH_WEST,
                           GDK_GRAVITY_NORTH_WEST, nullptr);
}

std::string PopupTitle(const ControlView& control) {
  const tb::menus::Menu* view = tb::menus::View(control.menu);
  if (view && control.value >= 1 && size_t(control.value) <= view->items.size())
    return Utf8(view->items[control.value - 1].text);
  return Utf8(control.title);
}

void SetPicture(GtkWidget* image, IconRef icon, int width, int height) {
  int size = std::min(width, height) >= 32 ? 32 : 16;
  if (GdkPixbuf* pixbuf = IconPixbuf(icon, size)) {
    gtk_image_set_from_pixbuf(GTK_IMAGE(image), pixbuf);
    g_object_unref(pixbuf);
  } else {
    gtk_image_clear(GTK_IMAGE(image));
  }
}

// A picture control's 'PICT' at its own size; a picture the toolbox cannot decode shows nothing.
void SetPictureBytes(GtkWidget* image, const std::vector<uint8_t>& bytes) {
  tb::pictures::Pixels pixels = tb::pictures::DecodePicture(bytes);
  if (pixels.width <= 0 || pixels.height <= 0) {
    gtk_image_clear(GTK_IMAGE(image));
    return;
  }
  GBytes* data = g_bytes_new(pixels.rgb.data(), pixels.rgb.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(data, GDK_COLORSPACE_RGB, FALSE, 8, pixels.width,
                                                pixels.height, pixels.width * 3);
  g_bytes_unref(data);
  gtk_image_set_from_pixbuf(GTK_IMAGE(image), pixbuf);
  g_object_unref(pixbuf);
}

GtkWidget* RadioNone(WindowWidgets& widgets, UInt32 group) {
  GtkWidget*& none = widgets.radioNone[group];
  // A hidden member of every group, active when no visible one is: GTK keeps one radio
  // button of a group on, the toolbox may turn all of them off.
  if (!none) none = g_object_ref_sink(gtk_radio_button_new(nullptr));
  return none;
}

ControlParts MakeControl(Driver::Impl* impl, WindowRef window, WindowWidgets& widgets,
                         const ControlView& c) {
  ControlParts made;
  made.kind = c.kind;
  std::string title = Utf8(c.title);
  GtkWidget* w = nullptr;
  switch (c.kind) {
    case kControlKindPushButton:
      // A button with an icon shows the icon alone, as its small frame is drawn for; its title
      // becomes its tooltip and its accessible name.
      if (c.icon) {
        w = gtk_button_new();
        GtkWidget* image = gtk_image_new();
        SetPicture(image, c.icon, 16, 16);
        gtk_button_set_image(GTK_BUTTON(w), image);
        gtk_button_set_always_show_image(GTK_BUTTON(w), TRUE);
      } else {
        w = gtk_button_new_with_label(title.c_str());
      }
      g_signal_connect(w, "clicked", G_CALLBACK(OnClicked), NewTarget(w, impl, window, c.ref));
      break;
    case kControlKindCheckBox:
      // Without a title no label at all: an empty one would still take room beside the box.
      w = title.empty() ? gtk_check_button_new() : gtk_check_button_new_with_label(title.c_str());
      g_signal_connect(w, "clicked", G_CALLBACK(OnClicked), NewTarget(w, impl, window, c.ref));
      break;
    case kControlKindRadioButton: {
      // Group 0 radio buttons stand alone: each gets a group of its own.
      UInt32 group = c.group ? c.group : 0x80000000u | UInt32(widgets.controls.size());
      w = gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(RadioNone(widgets, group)),
                                                      title.c_str());
      g_signal_connect(w, "clicked", G_CALLBACK(OnClicked), NewTarget(w, impl, window, c.ref));
      break;
    }
    case kControlKindStaticText:
      w = gtk_label_new(nullptr);
      gtk_label_set_xalign(GTK_LABEL(w), 0);
      gtk_label_set_yalign(GTK_LABEL(w), 0);
      gtk_label_set_line_wrap(GTK_LABEL(w), TRUE);
      WrapAtWidth(GTK_LABEL(w), c.bounds.right - c.bounds.left);
      break;
    case kControlKindEditText: {
      w = gtk_entry_new();
      FitEntryToWidth(GTK_ENTRY(w), c.bounds.right - c.bounds.left);
      Target* target = NewTarget(w, impl, window, c.ref);
      g_signal_connect(w, "insert-text", G_CALLBACK(OnFieldInsert), target);
      g_signal_connect(w, "changed", G_CALLBACK(OnFieldChanged), target);
      g_signal_connect(w, "focus-in-event", G_CALLBACK(OnFieldFocus), target);
      break;
    }
    case kControlKindIcon:
    case kControlKindPicture:
      w = gtk_image_new();
      break;
    case kControlKindPopupButton: {
      w = gtk_button_new_with_label("");
      g_signal_connect(w, "clicked", G_CALLBACK(OnPopupPressed), NewTarget(w, impl, window, c.ref));
      break;
    }
    case kControlKindGroupBox:
      w = gtk_frame_new(title.c_str());
      break;
    case kControlKindSeparator:
      w = gtk_separator_new(c.bounds.right - c.bounds.left >= c.bounds.bottom - c.bounds.top
                                ? GTK_ORIENTATION_HORIZONTAL
                                : GTK_ORIENTATION_VERTICAL);
      break;
    default:
      // A radio group and kinds the driver does not draw keep their place, empty.
      w = gtk_event_box_new();
      break;
  }
  made.widget = w;
  made.input = w;
  gtk_widget_set_size_request(w, std::max(1, c.bounds.right - c.bounds.left),
                              std::max(1, c.bounds.bottom - c.bounds.top));
  gtk_fixed_put(GTK_FIXED(widgets.fixed), w, c.bounds.left, c.bounds.top);
  return made;
}

void UpdateControl(WindowWidgets& widgets, ControlParts& made, const ControlView& c) {
  GtkWidget* w = made.widget;
  std::string title = Utf8(c.title);
  switch (c.kind) {
    case kControlKindPushButton:
      if (c.icon) {
        gtk_widget_set_tooltip_text(w, title.c_str());
      } else {
        gtk_button_set_label(GTK_BUTTON(w), title.c_str());
      }
      break;
    case kControlKindCheckBox:
      if (!title.empty() || gtk_button_get_label(GTK_BUTTON(w)))
        gtk_button_set_label(GTK_BUTTON(w), title.c_str());
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), c.value == 1);
      gtk_toggle_button_set_inconsistent(GTK_TOGGLE_BUTTON(w), c.value == 2);
      break;
    case kControlKindRadioButton: {
      gtk_button_set_label(GTK_BUTTON(w), title.c_str());
      if (c.value) {
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), TRUE);
      } else if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w))) {
        GSList* group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(w));
        // The hidden member was the group's first: it is its last in the list.
        if (GSList* last = g_slist_last(group))
          gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(last->data), TRUE);
      }
      break;
    }
    case kControlKindStaticText: {
      std::string text = Utf8(c.text);
      gchar* escaped = g_markup_escape_text(text.c_str(), -1);
      std::string markup = escaped;
      g_free(escaped);
      if (c.style & bold) markup = "<b>" + markup + "</b>";
      if (c.style & italic) markup = "<i>" + markup + "</i>";
      gtk_label_set_markup(GTK_LABEL(w), markup.c_str());
      break;
    }
    case kControlKindEditText: {
      std::string text = Utf8(c.text);
      if (text != gtk_entry_get_text(GTK_ENTRY(w))) {
        gtk_entry_set_text(GTK_ENTRY(w), text.c_str());
        gtk_editable_set_position(GTK_EDITABLE(w), -1);
      }
      if (c.focused && !gtk_widget_has_focus(w)) gtk_widget_grab_focus(w);
      break;
    }
    case kControlKindIcon:
      SetPicture(w, c.icon, c.bounds.right - c.bounds.left, c.bounds.bottom - c.bounds.top);
      break;
    case kControlKindPicture:
      if (!c.picture.empty()) {
        SetPictureBytes(w, c.picture);
      } else {
        SetPicture(w, c.icon, c.bounds.right - c.bounds.left, c.bounds.bottom - c.bounds.top);
      }
      break;
    case kControlKindPopupButton:
      gtk_button_set_label(GTK_BUTTON(w), (PopupTitle(c) + "  \u25BE").c_str());
      break;
    default:
      break;
  }
  gtk_widget_set_sensitive(w, c.enabled && c.active);
  ShowInactiveBox(w, c);
  gtk_widget_set_visible(w, c.visible);
  gtk_fixed_move(GTK_FIXED(widgets.fixed), w, c.bounds.left, c.bounds.top);
}

std::string ToolbarShape(const WindowView& view) {
  std::string shape;
  for (const auto& item : view.toolbar) {
    shape += std::to_string(int(item.kind)) + Utf8(item.label) + "|" +
             std::to_string(reinterpret_cast<uintptr_t>(item.icon)) + "|" +
             std::to_string(item.attributes) + "\n";
  }
  return shape;
}

void BuildToolbar(Driver::Impl* impl, WindowRef window, WindowWidgets& widgets,
                  const WindowView& view) {
  GList* children = gtk_container_get_children(GTK_CONTAINER(widgets.toolbar));
  for (GList* child = children; child; child = child->next)
    gtk_widget_destroy(GTK_WIDGET(child->data));
  g_list_free(children);
  for (size_t i = 0; i < view.toolbar.size(); ++i) {
    const auto& item = view.toolbar[i];
    GtkToolItem* tool = nullptr;
    if (item.kind == ToolbarItemKind::item) {
      GtkWidget* image = nullptr;
      if (GdkPixbuf* pixbuf = IconPixbuf(item.icon, 32)) {
        image = gtk_image_new_from_pixbuf(pixbuf);
        g_object_unref(pixbuf);
      }
      tool = gtk_tool_button_new(image, Utf8(item.label).c_str());
      g_object_set_data(G_OBJECT(tool), "vantorel-index", GSIZE_TO_POINTER(i));
      gtk_widget_set_sensitive(GTK_WIDGET(tool), !(item.attributes & kHIToolbarItemDisabled));
      g_signal_connect(tool, "clicked", G_CALLBACK(OnToolbarItem),
                       NewTarget(GTK_WIDGET(tool), impl, window, nullptr));
    } else {
      tool = gtk_separator_tool_item_new();
      gtk_separator_tool_item_set_draw(GTK_SEPARATOR_TOOL_ITEM(tool),
                                       item.kind == ToolbarItemKind::separator);
      if (item.kind == ToolbarItemKind::flexibleSpace) gtk_tool_item_set_expand(tool, TRUE);
    }
    gtk_toolbar_insert(GTK_TOOLBAR(widgets.toolbar), tool, -1);
  }
  gtk_widget_show_all(widgets.toolbar);
}

WindowWidgets MakeWindow(Driver::Impl* impl, WindowRef window, const WindowView& view) {
  WindowWidgets widgets;
  widgets.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g_object_ref_sink(widgets.window);
  gtk_window_set_resizable(GTK_WINDOW(widgets.window), FALSE);
  // A header bar of our own, so the title, the close box and the toolbar button look the same
  // with any window manager (or none).
  widgets.header = gtk_header_bar_new();
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(widgets.header),
                                       (view.attributes & kWindowCloseBoxAttribute) != 0);
  gtk_window_set_titlebar(GTK_WINDOW(widgets.window), widgets.header);
  if (view.attributes & kWindowToolbarButtonAttribute) {
    widgets.toolbarButton = gtk_button_new_with_label("Toolbar");
    g_signal_connect(widgets.toolbarButton, "clicked", G_CALLBACK(OnToolbarButton),
                     NewTarget(widgets.toolbarButton, impl, window, nullptr));
    gtk_header_bar_pack_end(GTK_HEADER_BAR(widgets.header), widgets.toolbarButton);
  }
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  widgets.menuBar = MakeMenuBar(impl, widgets.window);
  gtk_box_pack_start(GTK_BOX(box), widgets.menuBar, FALSE, FALSE, 0);
  widgets.toolbar = gtk_toolbar_new();
  gtk_toolbar_set_style(GTK_TOOLBAR(widgets.toolbar), GTK_TOOLBAR_BOTH);
  gtk_box_pack_start(GTK_BOX(box), widgets.toolbar, FALSE, FALSE, 0);
  widgets.fixed = gtk_fixed_new();
  gtk_widget_set_size_request(widgets.fixed, view.bounds.right - view.bounds.left,
                              view.bounds.bottom - view.bounds.top);
  gtk_box_pack_start(GTK_BOX(box), widgets.fixed, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(widgets.window), box);
  Target* target = NewTarget(widgets.window, impl, window, nullptr);
  g_signal_connect(widgets.window, "delete-event", G_CALLBACK(OnDelete), target);
  // After the menu bar's key equivalents, which MakeMenuBar connected first.
  g_signal_connect(widgets.window, "key-press-event", G_CALLBACK(OnWindowKey), target);
  WatchPointer(target, widgets.window);
  gtk_widget_show_all(box);
  gtk_widget_show_all(widgets.header);
  return widgets;
}

}  // namespace

void Driver::Impl::Sync(WindowRef window) {
  WindowView view;
  if (!tb::windows::DescribeWindow(window, &view)) {
    Destroy(window);
    return;
  }
  ++updating;
  auto found = windows.find(window);
  if (found == windows.end()) found = windows.emplace(window, MakeWindow(this, window, view)).first;
  WindowWidgets& widgets = found->second;
  gtk_window_set_title(GTK_WINDOW(widgets.window), Utf8(view.title).c_str());
  gtk_window_move(GTK_WINDOW(widgets.window), view.bounds.left, view.bounds.top);

  std::map<ControlRef, bool> seen;
  for (const ControlView& c : view.controls) {
    auto it = widgets.controls.find(c.ref);
    if (it == widgets.controls.end())
      it = widgets.controls.emplace(c.ref, MakeControl(this, window, widgets, c)).first;
    UpdateControl(widgets, it->second, c);
    seen[c.ref] = true;
  }
  for (auto it = widgets.controls.begin(); it != widgets.controls.end();) {
    if (seen.count(it->first)) {
      ++it;
    } else {
      gtk_widget_destroy(it->second.widget);
      it = widgets.controls.erase(it);
    }
  }
  NameControls(widgets, view);
  std::string shape = ToolbarShape(view);
  if (shape != widgets.toolbarShape) {
    widgets.toolbarShape = shape;
    BuildToolbar(this, window, widgets, view);
  }
  gtk_widget_set_visible(widgets.toolbar, view.hasToolbar && view.toolbarVisible);
  SyncMenuBar(widgets);
  if (view.visible && !gtk_widget_get_visible(widgets.window)) {
    PresentWithKeyboard(widgets.window);  // a new window takes the keyboard
  } else {
    gtk_widget_set_visible(widgets.window, view.visible);
  }
  --updating;
}

void Driver::Impl::Destroy(WindowRef window) {
  auto it = windows.find(window);
  if (it == windows.end()) return;
  WindowWidgets widgets = it->second;
  windows.erase(it);
  gtk_widget_destroy(widgets.window);
  g_object_unref(widgets.window);
  for (auto& [group, none] : widgets.radioNone) {
    gtk_widget_destroy(none);
    g_object_unref(none);
  }
}

}  // namespace tb::drivers::gtk
