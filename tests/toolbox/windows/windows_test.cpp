// The Window Manager as a program and a user meet it: the close box, the toolbar button,
// keys through an edit field's filter, pop-up buttons whose menus fill on demand, and the order
// of windows on screen.
#include <algorithm>

#include "windows_fixture.h"

namespace wintest {
namespace {

// Both close events are listened for, on the window target and on the application target, to see
// which handlers hear them.
const std::vector<EventTypeSpec> kCloseEvents = {{kEventClassWindow, kEventWindowClose},
                                                 {kEventClassWindow, kEventWindowClosed}};

struct CloseCase {
  const char* name;
  const char* window;
  // The result ClickCloseBox must return, and whether the window is gone afterwards.
  OSStatus closeReply;  // what the program's handler answers to kEventWindowClose
  OSStatus clickStatus;
  bool disposed;
};

// Makes gtest print a case by its name rather than by its bytes.
void PrintTo(const CloseCase& c, std::ostream* os) {
  *os << c.name;
}

class CloseBox : public WindowsTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseBox, ClosesUnlessAHandlerKeepsTheWindow) {
  const CloseCase& c = GetParam();
  WindowRef window = MakeWindow(c.window);
  ShowWindow(window);
  // Looked up without an EXPECT, because the "Plain" window has no controls; for it, anyControl
  // stays null.
  ControlID okID = {'test', 1};
  ControlRef anyControl = nullptr;
  GetControlByID(window, &okID, &anyControl);
  Recorder& heard = Listen(GetWindowEventTarget(window), kCloseEvents);
  heard.replies[{kEventClassWindow, kEventWindowClose}] = c.closeReply;
  bool controlsWhileClosed = false;
  // Captures window and the flag by reference, recording whether the window still had its controls
  // when kEventWindowClosed arrived. TearDown clears this callback before the locals' lifetime
  // matters.
  heard.then = [&](const Heard& h) {
    if (h.kind == kEventWindowClosed) controlsWhileClosed = View(window).controls.size() > 0;
  };
  Recorder& application = Listen(GetApplicationEventTarget(), kCloseEvents);

  // Three cases. With HandlerPasses, eventNotHandledErr lets the standard handler dispose the
  // window. With HandlerKeeps, noErr stops the close, and the window stays. With NoCloseBox,
  // "Plain" has no close attribute, so the click is refused with errDataNotSupported and no event
  // is sent.
  EXPECT_EQ(tb::windows::ClickCloseBox(window), c.clickStatus);
  EXPECT_EQ(IsValidWindowPtr(window), !c.disposed);
  auto closes = heard.Of(kEventClassWindow, kEventWindowClose);
  auto closed = heard.Of(kEventClassWindow, kEventWindowClosed);
  // A close event is sent exactly once whenever the click is accepted, whether or not the window
  // survives it.
  EXPECT_EQ(closes.size(), c.clickStatus == noErr ? 1u : 0u);
  ASSERT_EQ(closed.size(), c.disposed ? 1u : 0u);
  if (c.disposed) {
    EXPECT_EQ(closed[0].window, window);
    EXPECT_TRUE(closed[0].windowValid);  // handlers see the window while they hear it closed
    // For "Main", the controls were still present while the closed event was being handled.
    EXPECT_EQ(controlsWhileClosed, anyControl != nullptr);
    auto list = tb::windows::WindowList();
    EXPECT_EQ(std::count(list.begin(), list.end(), window), 0);
    EXPECT_EQ(FrontWindow(), nullptr);
    // Once the window is disposed, it has no event target, and a second click is refused as
    // errInvalidWindowRef.
    EXPECT_EQ(GetWindowEventTarget(window), nullptr);
    EXPECT_EQ(tb::windows::ClickCloseBox(window), errInvalidWindowRef);
    // Its controls are gone with it; calls on them are refused, not read.
    if (anyControl) {
      EXPECT_FALSE(IsControlVisible(anyControl));
      EXPECT_EQ(GetControlOwner(anyControl), nullptr);
    }
  } else {
    // A kept window stays shown and in front.
    EXPECT_EQ(FrontWindow(), window);
  }
  // The application target heard nothing the window's handlers took.
  EXPECT_TRUE(application.Of(kEventClassWindow, kEventWindowClose).empty());
}

// The third argument names each instantiated test after its case.
INSTANTIATE_TEST_SUITE_P(Cases, CloseBox,
                         ::testing::Values(CloseCase{"HandlerPasses", "Main", eventNotHandledErr,
                                                     noErr, true},
                                           CloseCase{"HandlerKeeps", "Main", noErr, noErr, false},
                                           CloseCase{"NoCloseBox", "Plain", eventNotHandledErr,
                                                     errDataNotSupported, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A toolbar whose delegate makes no items; what matters is whether it is shown.
struct SwitchCase {
  const char* name;
  OSStatus reply;  // the program's handler of kEventWindowToolbarSwitchMode
  // Whether the toolbar is visible after the first click and after the second.
  bool visibleAfterOne, visibleAfterTwo;
};

void PrintTo(const SwitchCase& c, std::ostream* os) {
  *os << c.name;
}

class ToolbarButton : public WindowsTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(ToolbarButton, HidesAndShowsTheToolbarUnlessAHandlerTookIt) {
  const SwitchCase& c = GetParam();
  WindowRef window = MakeWindow("Main");
  HIToolbarRef toolbar = nullptr;
  // With options 0 and no delegate handler, the toolbar has no items.
  ASSERT_EQ(HIToolbarCreate(CFSTR("com.example.empty"), 0, &toolbar), noErr);
  ASSERT_EQ(SetWindowToolbar(window, toolbar), noErr);
  CFRelease(toolbar);  // the window keeps its own reference
  // The toolbar starts out visible, shown without animation, so the first standard click hides it.
  ASSERT_EQ(ShowHideWindowToolbar(window, true, false), noErr);
  Recorder& heard =
      Listen(GetWindowEventTarget(window), {{kEventClassWindow, kEventWindowToolbarSwitchMode}});
  heard.replies[{kEventClassWindow, kEventWindowToolbarSwitchMode}] = c.reply;

  // ClickToolbarButton returns noErr either way. With StandardHandling, the unhandled event
  // toggles visibility: hidden after one click, shown after two. With HandlerTookIt, noErr from
  // the handler leaves the toolbar visible both times.
  EXPECT_EQ(tb::windows::ClickToolbarButton(window), noErr);
  EXPECT_EQ(IsWindowToolbarVisible(window), c.visibleAfterOne);
  EXPECT_EQ(View(window).toolbarVisible, c.visibleAfterOne);
  EXPECT_EQ(tb::windows::ClickToolbarButton(window), noErr);
  EXPECT_EQ(IsWindowToolbarVisible(window), c.visibleAfterTwo);
  // One kEventWindowToolbarSwitchMode per click, carrying the window as its direct object.
  ASSERT_EQ(heard.heard.size(), 2u);
  EXPECT_EQ(heard.heard[0].window, window);

  // Without the toolbar button attribute there is no button to click.
  ASSERT_EQ(ChangeWindowAttributes(window, 0, kWindowToolbarButtonAttribute), noErr);
  EXPECT_EQ(tb::windows::ClickToolbarButton(window), errDataNotSupported);
  ASSERT_EQ(ChangeWindowAttributes(window, kWindowToolbarButtonAttribute, 0), noErr);
  WindowAttributes attributes = 0;
  EXPECT_EQ(GetWindowAttributes(window, &attributes), noErr);
  EXPECT_TRUE(attributes & kWindowToolbarButtonAttribute);
  EXPECT_TRUE(attributes & kWindowCloseBoxAttribute);
}

INSTANTIATE_TEST_SUITE_P(Cases, ToolbarButton,
                         ::testing::Values(SwitchCase{"StandardHandling", eventNotHandledErr, false,
                                                      true},
                                           SwitchCase{"HandlerTookIt", noErr, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Blocks digits, turns lower-case letters into capitals, counts its calls.
int gFilterCalls = 0;
// Counts every call, blocks '0' to '9', and shifts 'a' to 'z' down to capitals. For example, 'b'
// (98) becomes 98 - 97 + 65 = 66, which is 'B'.
ControlKeyFilterResult DigitlessCapitals(ControlRef, SInt16*, SInt16* charCode, EventModifiers*) {
  ++gFilterCalls;
  if (*charCode >= '0' && *charCode <= '9') return kControlKeyFilterBlockKey;
  if (*charCode >= 'a' && *charCode <= 'z') *charCode = static_cast<SInt16>(*charCode - 'a' + 'A');
  return kControlKeyFilterPassKey;
}

struct KeyStep {
  const char* name;
  std::u16string typed;  // typed into the field, or
  // `pressed` is a key code sent to the window and is used only when `typed` is empty.
  UInt16 pressed;        // pressed at the window (when `typed` is empty)
  UInt32 modifiers;
  std::string text;  // the field's text afterwards
  // How many times the field's key filter must run during the step.
  int filterCalls;
  std::vector<char> heardKeys;  // kEventRawKeyDown at the window
};

// Steps in order. "filtered": five filter calls, digits dropped, letters capitalised, and nothing
// at the window. "return": the filter runs for x, \r and y, and \r goes on to the window. "enter",
// "backspace" and "escape": one filter call each, and backspace alone edits the text and is kept
// from the window. "cmd+w": the filter is skipped, and the window hears 'w' with cmdKey.
TEST_F(WindowsTest, KeysGoThroughTheFieldFilterAndOnToTheWindow) {
  const KeyStep steps[] = {
      {"filtered", u"a1b2c", 0, 0, "ABC", 5, {}}, {"return", u"x\ry", 0, 0, "XY", 3, {'\r'}},
      {"enter", u"", 3, 0, "XY", 1, {'\x03'}},    {"backspace", u"", 8, 0, "X", 1, {}},
      {"escape", u"", 27, 0, "X", 1, {'\x1B'}},   {"cmd+w", u"", 'w', cmdKey, "X", 0, {'w'}},
  };
  WindowRef window = MakeWindow("Main");
  ControlRef field = Control(window, 7);
  ControlKeyFilterUPP filter = NewControlKeyFilterUPP(DigitlessCapitals);
  // The filter is attached as control data, so every key typed or pressed while the field is
  // focused goes through DigitlessCapitals first.
  ASSERT_EQ(SetControlData(field, 0, kControlEditTextKeyFilterTag, sizeof filter, &filter), noErr);
  Recorder& heard = Listen(GetWindowEventTarget(window), {{kEventClassKeyboard, kEventRawKeyDown}});
  // The window's handler takes every raw key-down, so keys that reach the window go no further.
  heard.replies[{kEventClassKeyboard, kEventRawKeyDown}] = noErr;
  for (const KeyStep& s : steps) {
    SCOPED_TRACE(s.name);
    // Both the recorder and the filter counter are reset so each step's expectations count only
    // its own keys.
    heard.heard.clear();
    gFilterCalls = 0;
    if (!s.typed.empty()) {
      EXPECT_EQ(tb::windows::TypeIntoControl(field, s.typed), noErr);
    } else {
      EXPECT_EQ(tb::windows::PressKey(window, s.pressed, s.modifiers), noErr);
    }
    EXPECT_EQ(Utf8(ViewOf(field).text), s.text);
    EXPECT_EQ(gFilterCalls, s.filterCalls);
    std::vector<char> keys;
    for (const Heard& h : heard.heard) keys.push_back(h.character);
    EXPECT_EQ(keys, s.heardKeys);
    // Modifiers can be checked only when the window heard a key.
    if (!heard.heard.empty()) {
      EXPECT_EQ(heard.heard.back().modifiers, s.modifiers);
    }
  }
  // Static text (id 6) is not editable, so typing into it is refused.
  EXPECT_EQ(tb::windows::TypeIntoControl(Control(window, 6), u"x"), errDataNotSupported);
}

// Return may close the window while the rest of the text is still to be typed.
TEST_F(WindowsTest, ReturnThatClosesTheWindowEndsTyping) {
  WindowRef window = MakeWindow("Main");
  ControlRef field = Control(window, 7);
  Recorder& heard = Listen(GetWindowEventTarget(window), {{kEventClassKeyboard, kEventRawKeyDown}});
  heard.replies[{kEventClassKeyboard, kEventRawKeyDown}] = noErr;
  // Disposes the window when Return reaches it, while "cd" is still to be typed.
  heard.then = [&](const Heard& h) {
    if (h.character == '\r') DisposeWindow(window);
  };
  // Typing still returns noErr, but stops at the disposed window: only the Return is heard, and
  // "cd" is never sent.
  EXPECT_EQ(tb::windows::TypeIntoControl(field, u"ab\rcd"), noErr);
  EXPECT_FALSE(IsValidWindowPtr(window));
  EXPECT_EQ(heard.heard.size(), 1u);
}

// A pop-up button's menu whose second item gets its submenu only when the pointer reaches it.
struct PopupFixture {
  // The pop-up's own top-level menu, compared by FillOnDemand to spot item 2.
  MenuRef menu = nullptr;
  // How many times a submenu was built. It should stay 1 however often "More" is passed over.
  int filled = 0;
};

// Builds the submenu only for item 2 of the pop-up's menu, and only while that item has none, so
// passing over it again reuses the first submenu. It always answers eventNotHandledErr, so other
// handlers on the window still hear the event.
OSStatus FillOnDemand(EventHandlerCallRef, EventRef event, void* userData) {
  auto* popup = static_cast<PopupFixture*>(userData);
  MenuRef menu = nullptr;
  MenuItemIndex item = 0;
  GetEventParameter(event, kEventParamDirectObject, typeMenuRef, nullptr, sizeof menu, nullptr,
                    &menu);
  GetEventParameter(event, kEventParamMenuItemIndex, typeMenuItemIndex, nullptr, sizeof item,
                    nullptr, &item);
  MenuRef existing = nullptr;
  if (menu == popup->menu && item == 2 &&
      GetMenuItemHierarchicalMenu(menu, item, &existing) == noErr && !existing) {
    MenuRef submenu = nullptr;
    CreateNewMenu(0, 0, &submenu);
    AppendMenuItemTextWithCFString(submenu, CFSTR("Inner"), 0, 'innr', nullptr);
    AppendMenuItemTextWithCFString(submenu, CFSTR("Deeper"), 0, 0, nullptr);
    SetMenuItemHierarchicalMenu(menu, item, submenu);
    // The test's own reference is dropped once the submenu is attached to the item.
    ReleaseMenu(submenu);
    ++popup->filled;
  }
  return eventNotHandledErr;
}

TEST_F(WindowsTest, PopupMenusFillOnDemandAndSendTheChoiceToTheWindow) {
  WindowRef window = MakeWindow("Main");
  ControlRef popup = Control(window, 10);
  PopupFixture fixture;
  ASSERT_EQ(CreateNewMenu(0, 0, &fixture.menu), noErr);
  // "One" carries the command 'one '. "More" has none, since it only leads to the submenu.
  AppendMenuItemTextWithCFString(fixture.menu, CFSTR("One"), 0, 'one ', nullptr);
  AppendMenuItemTextWithCFString(fixture.menu, CFSTR("More"), 0, 0, nullptr);
  SetControlPopupMenuHandle(popup, fixture.menu);
  ReleaseMenu(fixture.menu);  // the pop-up button holds it
  const EventTypeSpec targetItem = {kEventClassMenu, kEventMenuTargetItem};
  ASSERT_EQ(InstallEventHandler(GetWindowEventTarget(window), FillOnDemand, 1, &targetItem,
                                &fixture, nullptr),
            noErr);
  Recorder& heard =
      Listen(GetWindowEventTarget(window),
             {{kEventClassMenu, kEventMenuTargetItem}, {kEventClassCommand, kEventCommandProcess}});
  heard.replies[{kEventClassCommand, kEventCommandProcess}] = noErr;

  // Passing over "More" fills its submenu, which is then reached.
  const MenuItemIndex toMore[] = {2};
  MenuRef reached = nullptr;
  // With false, the path is only moved over and nothing is chosen, so no command is sent.
  // `reached` receives the menu the last step arrived in: here, the submenu that was just filled.
  EXPECT_EQ(tb::windows::TrackPopupMenu(popup, toMore, false, &reached), noErr);
  ASSERT_NE(reached, nullptr);
  // The submenu holds "Inner" and "Deeper".
  EXPECT_EQ(CountMenuItems(reached), 2);
  EXPECT_EQ(fixture.filled, 1);
  EXPECT_TRUE(heard.Commands().empty());

  struct Choice {
    std::vector<MenuItemIndex> path;
    OSStatus status;
    UInt32 command;
    // menuDepth selects which menu the command should name. A non-zero value means the submenu in
    // `reached`, which is the same submenu because it is never rebuilt.
    int menuDepth;  // 0: the pop-up's menu, 1: the submenu
    MenuItemIndex item;
  };
  // Choosing {1} sends 'one ' from the pop-up's menu, item 1. Choosing {2, 1} sends 'innr' from
  // the submenu. {2, 3} fails because the submenu has two items, and {3} fails because the
  // pop-up's menu has two items; neither failing path sends a command.
  const Choice choices[] = {
      {{1}, noErr, 'one ', 0, 1},
      {{2, 1}, noErr, 'innr', 1, 1},
      {{2, 3}, menuItemNotFoundErr, 0, 0, 0},
      {{3}, menuItemNotFoundErr, 0, 0, 0},
  };
  for (const Choice& c : choices) {
    SCOPED_TRACE(testing::PrintToString(c.path));
    heard.heard.clear();
    EXPECT_EQ(tb::windows::TrackPopupMenu(popup, c.path, true, nullptr), c.status);
    auto commands = heard.Of(kEventClassCommand, kEventCommandProcess);
    // A command of 0 marks the failing cases, where no command may be sent.
    if (!c.command) {
      EXPECT_TRUE(commands.empty());
      continue;
    }
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].command.commandID, c.command);
    // Commands chosen from a menu carry kHICommandFromMenu and name the menu and item they came
    // from.
    EXPECT_EQ(commands[0].command.attributes, static_cast<UInt32>(kHICommandFromMenu));
    EXPECT_EQ(commands[0].command.menu.menuRef, c.menuDepth ? reached : fixture.menu);
    EXPECT_EQ(commands[0].command.menu.menuItemIndex, c.item);
    // Every step of the path was targeted at the window first.
    EXPECT_EQ(heard.Of(kEventClassMenu, kEventMenuTargetItem).size(), c.path.size());
  }
  // The passes over "More" in the loop found the submenu already there, so it was not built again.
  EXPECT_EQ(fixture.filled, 1);

  // A deactivated pop-up refuses tracking with errDataNotSupported.
  DeactivateControl(popup);
  const MenuItemIndex first[] = {1};
  EXPECT_EQ(tb::windows::TrackPopupMenu(popup, first, true, nullptr), errDataNotSupported);
}

// Window order: new windows come to the front, SelectWindow brings one there, hidden windows
// are skipped by FrontWindow and listed last.
TEST_F(WindowsTest, OrderOfWindowsFollowsSelectShowAndHide) {
  using tb::windows::WindowList;
  using List = std::vector<WindowRef>;
  WindowRef main = MakeWindow("Main");
  WindowRef plain = MakeWindow("Plain");
  WindowRef second = MakeWindow("Second");
  EXPECT_EQ(FrontWindow(), nullptr);  // all hidden
  // Windows are created hidden, so FrontWindow finds none. The list holds the newest first.
  EXPECT_EQ(WindowList(), (List{second, plain, main}));

  ShowWindow(main);
  ShowWindow(plain);
  EXPECT_TRUE(IsWindowVisible(plain));
  EXPECT_EQ(FrontWindow(), plain);
  EXPECT_EQ(GetNextWindow(plain), main);
  // Showing brings a window to the front, so plain, shown last, leads. The still-hidden second is
  // listed after the visible windows.
  EXPECT_EQ(WindowList(), (List{plain, main, second}));

  SelectWindow(main);
  EXPECT_EQ(FrontWindow(), main);
  EXPECT_EQ(FrontNonFloatingWindow(), main);
  EXPECT_EQ(GetNextWindow(main), plain);
  // GetNextWindow goes only through visible windows, so after plain it returns null even though
  // second is still listed.
  EXPECT_EQ(GetNextWindow(plain), nullptr);
  EXPECT_EQ(WindowList(), (List{main, plain, second}));

  HideWindow(main);
  EXPECT_FALSE(IsWindowVisible(main));
  EXPECT_EQ(FrontWindow(), plain);
  // Hiding main moves it behind the visible plain, but it stays ahead of the hidden second.
  EXPECT_EQ(WindowList(), (List{plain, main, second}));

  ShowWindow(second);
  SelectWindow(second);
  DisposeWindow(plain);
  EXPECT_EQ(FrontWindow(), second);
  // The disposed plain leaves the list.
  EXPECT_EQ(WindowList(), (List{second, main}));

  // The title includes non-ASCII characters to check that they survive the round trip through the
  // window.
  Str title("Renamed — ✓");
  EXPECT_EQ(SetWindowTitleWithCFString(second, title), noErr);
  CFStringRef back = nullptr;
  EXPECT_EQ(CopyWindowTitleAsCFString(second, &back), noErr);
  EXPECT_EQ(tb::Utf8FromCFString(back), "Renamed — ✓");
  // CopyWindowTitleAsCFString hands back a reference the test must release.
  CFRelease(back);
  // A disposed window refuses a new title.
  EXPECT_EQ(SetWindowTitleWithCFString(plain, title), errInvalidWindowRef);
}

// Mouse events reach the window with the point in both coordinate systems.
TEST_F(WindowsTest, MouseEventsCarryLocalAndGlobalPoints) {
  // Points are {v, h}. Global is local plus the content origin: v 5 + 80 = 85 and h 7 + 100 = 107;
  // for the move, 10 + 80 = 90 and 20 + 100 = 120.
  WindowRef window = MakeWindow("Main");  // content at (left 100, top 80)
  struct Where {
    Point global{}, local{};
    UInt32 kind = 0;
  };
  std::vector<Where> seen;
  // A lambda without captures converts to the plain function pointer InstallEventHandler needs.
  // The vector comes in through userData instead.
  auto record = [](EventHandlerCallRef, EventRef event, void* userData) -> OSStatus {
    Where w;
    w.kind = GetEventKind(event);
    GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof w.global,
                      nullptr, &w.global);
    GetEventParameter(event, kEventParamWindowMouseLocation, typeQDPoint, nullptr, sizeof w.local,
                      nullptr, &w.local);
    static_cast<std::vector<Where>*>(userData)->push_back(w);
    // Answering noErr keeps these mouse events from going on to other handlers.
    return noErr;
  };
  const EventTypeSpec types[] = {{kEventClassMouse, kEventMouseDown},
                                 {kEventClassMouse, kEventMouseMoved}};
  ASSERT_EQ(InstallEventHandler(GetWindowEventTarget(window), record, 2, types, &seen, nullptr),
            noErr);
  EXPECT_EQ(tb::windows::MouseDown(window, Point{5, 7}), noErr);
  EXPECT_EQ(tb::windows::MouseMoved(window, Point{10, 20}), noErr);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].kind, static_cast<UInt32>(kEventMouseDown));
  EXPECT_EQ(seen[0].local.v, 5);
  EXPECT_EQ(seen[0].local.h, 7);
  EXPECT_EQ(seen[0].global.v, 85);
  EXPECT_EQ(seen[0].global.h, 107);
  EXPECT_EQ(seen[1].kind, static_cast<UInt32>(kEventMouseMoved));
  EXPECT_EQ(seen[1].global.v, 90);
  EXPECT_EQ(seen[1].global.h, 120);
}

}  // namespace
}  // namespace wintest
