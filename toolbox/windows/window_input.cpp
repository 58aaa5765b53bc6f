// The user's actions on windows, carried out as the platform does and reported to the
// window's handlers as Carbon events.
#include "toolbox/host/WindowInput.h"

#include <HIToolbar.h>

#include "toolbox/core/guard.h"
#include "toolbox/host/DriverInput.h"
#include "toolbox/menus/menu_model.h"
#include "toolbox/windows/toolbar_store.h"
#include "toolbox/windows/window_store.h"

namespace tb::windows {
namespace {

constexpr UInt16 kReturnKey = 13;
constexpr UInt16 kEnterKey = 3;

OSStatus SendWindowEvent(WindowRef window, UInt32 kind) {
  return tb::events::SendNewEvent(kEventClassWindow, kind, window->target, [&](EventRef event) {
    SetEventParameter(event, kEventParamDirectObject, typeWindowRef, sizeof window, &window);
  });
}

// Carries the key modifiers held at the moment the command is sent.
OSStatus SendCommand(EventTargetRef target, const HICommand& command) {
  UInt32 modifiers = GetCurrentKeyModifiers();
  return tb::events::SendNewEvent(
      kEventClassCommand, kEventCommandProcess, target, [&](EventRef event) {
        SetEventParameter(event, kEventParamDirectObject, typeHICommand, sizeof command, &command);
        SetEventParameter(event, kEventParamKeyModifiers, typeUInt32, sizeof modifiers, &modifiers);
      });
}

// What a click changes in the control itself, before anyone hears of it.
void Toggle(ControlRef control) {
  WindowRef window = control->window;
  switch (control->kind) {
    case kControlKindCheckBox:
      // Any nonzero value, such as 2, counts as checked and becomes 0.
      SetControl32BitValue(control, control->value ? 0 : 1);
      break;
    case kControlKindRadioButton:
      for (const auto& other : window->controls) {
        // Radio buttons in group 0 stand alone: only this button is set, and the others are left
        // as they are.
        if (other.get() != control && other->kind == kControlKindRadioButton &&
            control->group != 0 && other->group == control->group) {
          SetControl32BitValue(other.get(), 0);
        }
      }
      SetControl32BitValue(control, 1);
      break;
    case kControlKindEditText:
      SetKeyboardFocus(window, control, kControlEditTextPart);
      break;
    default:
      break;
  }
}

// The key through the focused field: false when its filter blocked it.
bool ThroughFilter(ControlRef field, UInt16* charCode, UInt32 modifiers) {
  // With no field, or no filter on it, every key passes unchanged.
  if (!field || !field->keyFilter) return true;
  SInt16 keyCode = 0;
  SInt16 character = static_cast<SInt16>(*charCode);
  EventModifiers mods = static_cast<EventModifiers>(modifiers);
  // The filter gets key code 0 and may rewrite the character; the rewritten character is written
  // back even when the filter blocks the key.
  ControlKeyFilterResult result = field->keyFilter(field, &keyCode, &character, &mods);
  *charCode = static_cast<UInt16>(character);
  return result != kControlKeyFilterBlockKey;
}

OSStatus SendKeyDown(WindowRef window, UInt16 charCode, UInt32 modifiers) {
  // Only the low eight bits of the character go into the event as its Mac character code, and the
  // key code is always 0.
  char character = static_cast<char>(charCode);
  UInt32 keyCode = 0;
  return tb::events::SendNewEvent(
      kEventClassKeyboard, kEventRawKeyDown, window->target, [&](EventRef event) {
        SetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, 1, &character);
        SetEventParameter(event, kEventParamKeyCode, typeUInt32, sizeof keyCode, &keyCode);
        SetEventParameter(event, kEventParamKeyModifiers, typeUInt32, sizeof modifiers, &modifiers);
      });
}

OSStatus SendMouse(WindowRef window, UInt32 kind, Point where) {
  if (!LiveWindow(window)) return errInvalidWindowRef;
  // where is window-local; adding the content's top-left corner gives the global point: top 40,
  // left 10 and where (v 5, h 7) give (45, 17).
  Point global = {static_cast<SInt16>(where.v + window->bounds.top),
                  static_cast<SInt16>(where.h + window->bounds.left)};
  UInt32 modifiers = GetCurrentKeyModifiers();
  return tb::events::SendNewEvent(kEventClassMouse, kind, window->target, [&](EventRef event) {
    SetEventParameter(event, kEventParamMouseLocation, typeQDPoint, sizeof global, &global);
    SetEventParameter(event, kEventParamWindowMouseLocation, typeQDPoint, sizeof where, &where);
    SetEventParameter(event, kEventParamKeyModifiers, typeUInt32, sizeof modifiers, &modifiers);
    SetEventParameter(event, kEventParamWindowRef, typeWindowRef, sizeof window, &window);
  });
}

bool Clickable(const OpaqueControlRef& control) {
  // All three flags must hold before a click, typing or pop-up tracking is accepted.
  return control.active && control.enabled && control.visible;
}

// While a pop-up's menus are tracked, what their handlers leave goes on to the window, as the
// menus of a pop-up button belong to it.
class PopupParent {
 public:
  // Reparents the menu's target for this object's lifetime; the destructor puts it back under the
  // application target, also when unwinding from an exception.
  PopupParent(MenuRef menu, WindowRef window) : target_(tb::menus::MenuTarget(menu)) {
    if (target_) tb::events::SetTargetParent(target_, window->target);
  }
  ~PopupParent() {
    if (target_) tb::events::SetTargetParent(target_, GetApplicationEventTarget());
  }
  // Not copyable, so the parent is restored exactly once.
  PopupParent(const PopupParent&) = delete;
  PopupParent& operator=(const PopupParent&) = delete;

 private:
  tb::events::Target* target_;
};

}  // namespace

OSStatus ClickControl(ControlRef control) {
  if (!LiveControl(control)) return controlHandleInvalidErr;
  if (!Clickable(*control)) return errDataNotSupported;
  // The window and command are read before any handler runs, because a handler may dispose the
  // control.
  WindowRef window = control->window;
  UInt32 command = control->command;
  // The control changes before kEventControlHit, so its handlers already see the new value.
  Toggle(control);
  OSStatus hit = tb::events::SendNewEvent(
      kEventClassControl, kEventControlHit, control->target, [&](EventRef event) {
        SetEventParameter(event, kEventParamDirectObject, typeControlRef, sizeof control, &control);
      });
  (void)hit;
  // The command goes to the window only while the window is still live, since a handler may have
  // closed it.
  if (command == 0 || !LiveWindow(window)) return noErr;
  HICommand hiCommand{};
  hiCommand.attributes = kHICommandFromControl;
  hiCommand.commandID = command;
  return SendCommand(window->target, hiCommand);
}

OSStatus TypeIntoControl(ControlRef control, std::u16string_view text) {
  if (!LiveControl(control)) return controlHandleInvalidErr;
  if (control->kind != kControlKindEditText) return errDataNotSupported;
  if (!Clickable(*control)) return errDataNotSupported;
  WindowRef window = control->window;
  // Focus comes first, so that PressKey routes each character to this field.
  OSStatus err = SetKeyboardFocus(window, control, kControlEditTextPart);
  if (err != noErr) return err;
  return tb::Guarded([&]() -> OSStatus {
    control->text.clear();  // select all, then type over it
    Changed(window);
    for (char16_t c : text) {
      if (!LiveControl(control)) return noErr;  // a key closed the window
      OSStatus keyErr = PressKey(window, c, GetCurrentKeyModifiers());
      // eventNotHandledErr comes from keys passed on to the window that no handler took; it does
      // not stop the typing.
      if (keyErr != noErr && keyErr != eventNotHandledErr) return keyErr;
    }
    return noErr;
  });
}

OSStatus PressKey(WindowRef window, UInt16 charCode, UInt32 modifiers) {
  if (!LiveWindow(window)) return errInvalidWindowRef;
  return tb::Guarded([&]() -> OSStatus {
    ControlRef field = window->focus;
    // Command-key chords skip the field and go to the window as key-downs.
    bool command = modifiers & cmdKey;
    if (field && !command) {
      // A blocked key is swallowed and reported as noErr.
      if (!ThroughFilter(field, &charCode, modifiers)) return noErr;
      // A field takes what it can show; Return and Enter go on to the window.
      if (charCode == 8 || charCode == 127) {
        // Deletes one UTF-16 unit from the end; on empty text only Changed is reported.
        if (!field->text.empty()) field->text.pop_back();
        Changed(window);
        return noErr;
      }
      // 127 was tested above, so Delete never lands in the text; Return 13, Enter 3, Tab 9 and the
      // other control characters fall through to the window.
      if (charCode >= 32) {
        field->text.push_back(static_cast<char16_t>(charCode));
        Changed(window);
        return noErr;
      }
    }
    // Reached by Command-key chords, by control characters and by every key when no field has
    // focus.
    return SendKeyDown(window, charCode, modifiers);
  });
}

bool FilterInsertedCharacter(ControlRef field, UInt16* charCode, UInt32 modifiers) {
  if (!LiveControl(field) || field->kind != kControlKindEditText) return false;
  // Stays false unless ThroughFilter runs and passes the character.
  bool passed = false;
  tb::Guarded([&]() -> OSStatus {
    passed = ThroughFilter(field, charCode, modifiers);
    return noErr;
  });
  return passed;
}

OSStatus SetEditedText(ControlRef field, std::u16string_view text) {
  if (!LiveControl(field)) return controlHandleInvalidErr;
  if (field->kind != kControlKindEditText) return errDataNotSupported;
  // Equal text changes nothing and reports no change.
  if (field->text == text) return noErr;
  return tb::Guarded([&]() -> OSStatus {
    field->text.assign(text);
    Changed(field->window);
    return noErr;
  });
}

OSStatus ClickCloseBox(WindowRef window) {
  if (!LiveWindow(window)) return errInvalidWindowRef;
  if (!(window->attributes & kWindowCloseBoxAttribute)) return errDataNotSupported;
  // Only asks: the window closes only if a handler of kEventWindowClose disposes it.
  return SendWindowEvent(window, kEventWindowClose);
}

OSStatus ClickToolbarButton(WindowRef window) {
  if (!LiveWindow(window)) return errInvalidWindowRef;
  if (!(window->attributes & kWindowToolbarButtonAttribute)) return errDataNotSupported;
  return SendWindowEvent(window, kEventWindowToolbarSwitchMode);
}

OSStatus ClickToolbarItem(WindowRef window, size_t index) {
  if (!LiveWindow(window)) return errInvalidWindowRef;
  if (!window->toolbar || !window->toolbarVisible) return errDataNotSupported;
  return tb::Guarded([&]() -> OSStatus {
    // index is zero-based over the same list the views show, separators and spaces included.
    std::vector<ToolbarItemView> items = ToolbarItems(window->toolbar);
    if (index >= items.size()) return paramErr;
    const ToolbarItemView& item = items[index];
    // Spacing items and disabled items refuse the click.
    if (item.kind != ToolbarItemKind::item || (item.attributes & kHIToolbarItemDisabled)) {
      return errDataNotSupported;
    }
    // An item with no command takes the click without sending anything.
    if (item.command == 0) return noErr;
    HICommand command{};
    // Unlike ClickControl, no source attribute is set on this command.
    command.commandID = item.command;
    return SendCommand(window->target, command);
  });
}

OSStatus MouseDown(WindowRef window, Point where) {
  return SendMouse(window, kEventMouseDown, where);
}

OSStatus MouseMoved(WindowRef window, Point where) {
  return SendMouse(window, kEventMouseMoved, where);
}

OSStatus TrackPopupMenu(ControlRef control, std::span<const MenuItemIndex> path, bool choose,
                        MenuRef* reached) {
  // Cleared first, so every early return leaves it null.
  if (reached) *reached = nullptr;
  if (!LiveControl(control)) return controlHandleInvalidErr;
  if (control->kind != kControlKindPopupButton || !control->menu) return errDataNotSupported;
  if (!Clickable(*control)) return errDataNotSupported;
  if (path.empty()) return paramErr;
  WindowRef window = control->window;
  MenuRef menu = control->menu;
  // path holds 1-based item numbers: the first indexes the pop-up's menu, and each later one
  // indexes the submenu of the item before it. For {2, 3}, item 2 must have a submenu, and item 3
  // of that submenu is the one acted on.
  for (size_t step = 0; step < path.size(); ++step) {
    const tb::menus::Menu* view = tb::menus::View(menu);
    MenuItemIndex index = path[step];
    // Each step refuses an item that is out of range, disabled or a separator.
    if (!view || index < 1 || index > view->items.size() || !view->items[index - 1].enabled() ||
        view->items[index - 1].separator()) {
      return menuItemNotFoundErr;
    }
    bool last = step + 1 == path.size();
    // Each menu stays alive through its handlers, which may close the window and its menus.
    RetainMenu(menu);
    OSStatus result = noErr;
    MenuRef submenu = nullptr;
    {
      // The menu's handlers hear the targeted item with the window as parent target; the parent is
      // restored when this block ends, before the menu is released.
      PopupParent parent(menu, window);
      tb::menus::SendTargetItem(menu, index);
      GetMenuItemHierarchicalMenu(menu, index, &submenu);
      // reached is the submenu of the last item, or null when it has none.
      if (last && reached) *reached = submenu;
      if (last && choose) {
        MenuItemAttributes attributes = 0;
        GetMenuItemAttributes(menu, index, &attributes);
        // An item with a submenu can be chosen only when it carries
        // kMenuItemAttrSubmenuParentChoosable.
        if (submenu && !(attributes & kMenuItemAttrSubmenuParentChoosable)) {
          result = errDataNotSupported;
        } else {
          // A pop-up button shows the item chosen from its own menu as its value.
          if (step == 0) SetControl32BitValue(control, index);
          result = tb::menus::SendCommandProcess(menu, index);
        }
      }
    }
    // Released only after PopupParent has restored the target.
    ReleaseMenu(menu);
    if (last) return result;
    // Going one level deeper needs a submenu and a window that survived the handlers.
    if (!submenu || !LiveWindow(window)) return menuItemNotFoundErr;
    menu = submenu;
  }
  return noErr;
}

}  // namespace tb::windows
