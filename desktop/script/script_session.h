// The desktop's script mode: a user's actions read one per line, what the user would see
// written back as plain, stable lines.
//
//   keys none|cmd|shift|caps|option|control[+...]   the keys held from now on
//   click PATH [PATH...]     the contextual menu for those items, printed with item numbers
//   point I [J...]           points at item I of the menu, J of the submenu that opened, ...;
//                            prints the submenu reached
//   choose I [J...]          points along the path, chooses the last item, closes the menu,
//                            lets the Finder serve its Apple events and prints what it did
//   close                    closes the menu without a choice
//   print                    the open menu
//   journal                  everything the Finder carried out
//   ls PATH                  a folder's items, as the Finder lists them
//   # ...                    a comment
//
// and the script driver's window commands (ScriptInput.h), W a window's number in the
// `windows` list (front first) or its title in quotes, C a control as SIG:ID (qVRL:506) or a
// button's title in quotes. What they print (examples after the arrows):
//
//   windows                  the open windows, front to back
//                              -> windows:
//                              ->   1 "Options" visible
//   show W                   the window, its controls and its toolbar
//                              -> window 1 "Options": visible
//                              -> controls:
//                              ->   qVRL:501 checkbox "Show icons": value 1, active, enabled,
//                                   visible, group 1, command 'Of%1'
//                                 (states: active|inactive, enabled|disabled, visible|hidden,
//                                 then focus, group G, icon, picture, command when they apply)
//                              -> toolbar: none|shown|hidden
//                              ->   1 "Info": icon|no icon, command 'info'|no command[, disabled]
//                              ->   2 separator|space|flexible space
//   click W C                  -> clicked qVRL:501 "Show icons": value 0, command 'Of%1' handled
//   type W C TEXT            replaces the field's text key by key, through its key filter
//                              -> typed into qVRL:506: "12"
//   key W KEY                KEY is [MODIFIERS+]return|enter|escape|tab|backspace|space|X
//                              -> pressed cmd+w: handled|not handled
//   toolbar W ITEM           ITEM is a label in quotes or a position (1-based, separators
//                            counted)  -> clicked toolbar item 1 "Info": command 'info' handled
//   toolbar-button W           -> clicked the toolbar button: toolbar shown|hidden
//   popup W C I [J...]       points along the pop-up's menu, submenus filling as the pointer
//                            passes, and chooses the last item
//                              -> chose 2 3 "Large": command 'size' handled, value 1
//   close W                  the close box  -> closed window "Options"
//                                             (or: window "Options" stays open)
//
// After a window action the event loop runs one turn; an outcome ends in ", window closed"
// when the window went away. "click" is a window command when given a window and a control
// (the window open, or the control written as SIG:ID), else the contextual-menu click on paths
// (write a path that looks like a window number as ./1); "close" with a window clicks its close
// box, without one it closes the menu. Errors name the missing window or control: no such
// window: 3, no control qVRL:999 in window "Options".
//
// Every command is echoed first as "> <line>". A line that fails prints "error: line N: ..."
// and the script goes on, or (strict) stops.
#pragma once

#include <istream>
#include <ostream>

#include "desktop/cmm/plugin_host.h"

namespace desktop::script {

struct Options {
  bool strict = false;  // stop at the first failing line
};

// Runs the script with the host's plug-ins (already loaded). Returns 0, or 1 when a line failed
// under `strict`.
int RunScript(std::istream& in, std::ostream& out, cmm::ContextualMenuHost& host,
              const Options& options);

}  // namespace desktop::script
