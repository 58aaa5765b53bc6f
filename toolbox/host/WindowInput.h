// For screen drivers (and tests standing in for one): the user's actions on windows, fed back
// to the toolbox, which carries them out as the platform would and sends the Carbon events
// the window's handlers expect.
#pragma once

#include <Controls.h>
#include <MacWindows.h>

#include <span>
#include <string_view>

namespace tb::windows {

// A click in a control. A check box toggles; a radio button turns on and the other radio
// buttons of its group off; an edit field takes the keyboard focus. Then kEventControlHit goes
// to the control and, when the control has a command ID, kEventCommandProcess (with the
// current key modifiers) to the window. errInvalidWindowRef, controlHandleInvalidErr, or
// errDataNotSupported for an inactive, disabled or hidden control.
OSStatus ClickControl(ControlRef control);

// Replaces an edit field's text as a user would: focus, select all, then each character as a
// key through the field's key filter (a blocked key is not added, and Return or Enter, which
// a field never takes, go on to the window as kEventRawKeyDown).
OSStatus TypeIntoControl(ControlRef control, std::u16string_view text);

// A key pressed with `modifiers` held: through the focused field's key filter first (for
// Return and Enter and printable keys), then kEventRawKeyDown to the window's target.
OSStatus PressKey(WindowRef window, UInt16 charCode, UInt32 modifiers);

// For a screen whose own editor edits a field (caret, selection, clipboard, input methods):
// one character it is about to insert, through the field's key filter. False when the filter
// blocks it; the filter may change `charCode`.
bool FilterInsertedCharacter(ControlRef field, UInt16* charCode, UInt32 modifiers);
// The field's text as that editor left it. The window hears nothing of it, as of each key a
// field takes. controlHandleInvalidErr, or errDataNotSupported for no edit field.
OSStatus SetEditedText(ControlRef field, std::u16string_view text);

// The title bar's close box (kEventWindowClose) and toolbar button
// (kEventWindowToolbarSwitchMode).
OSStatus ClickCloseBox(WindowRef window);
OSStatus ClickToolbarButton(WindowRef window);
// A click on the toolbar's item at `index` (0-based, separators and spaces counted): its
// command goes to the window as kEventCommandProcess.
OSStatus ClickToolbarItem(WindowRef window, size_t index);

// The mouse pressed or moved at `where` in the window's local coordinates
// (kEventMouseDown, kEventMouseMoved, with kEventParamMouseLocation in global coordinates and
// kEventParamWindowMouseLocation in local ones).
OSStatus MouseDown(WindowRef window, Point where);
OSStatus MouseMoved(WindowRef window, Point where);

// A pop-up button's menu: points along `path` (item indexes, 1-based), each step sending
// kEventMenuTargetItem to the menu and on to the window before the step's submenu is looked
// at; with `choose`, the last item is chosen (an item of the pop-up's own menu becomes the
// control's value; then kEventCommandProcess with the menu and item, to the menu and on to the
// window). Returns the submenu reached (nullptr for none) in `reached`.
OSStatus TrackPopupMenu(ControlRef control, std::span<const MenuItemIndex> path, bool choose,
                        MenuRef* reached);

}  // namespace tb::windows
