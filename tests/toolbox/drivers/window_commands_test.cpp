// The script driver's window commands against windows made from an interface file in a
// temporary bundle: what each command prints, the errors it gives, and what it did to the
// toolbox's windows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <CFBundle.h>
#include <Controls.h>
#include <HIToolbar.h>
#include <HostStrings.h>
#include <IBCarbonRuntime.h>
#include <IconServices.h>
#include <MacWindows.h>
#include <Menus.h>
#include <ScriptInput.h>
#include <WindowView.h>
#include "tests/support/temp_system_disk.h"

namespace {

namespace fs = std::filesystem;
using tb::drivers::script::Command;
using tb::drivers::script::WindowCommands;
using ::testing::Contains;
using ::testing::ElementsAre;

// The bundle's interface. Options has one control of each kind the commands handle, plus controls
// in states a click must refuse (disabled Apply, inactive Help, hidden Secret), a command its
// handler passes on (Ignored) and a toolbar. Folder's title holds quote marks to test escaping.
// Panel has no close box and is never shown. Twins has two controls titled OK and is made only by
// the test that needs it.
constexpr const char* kInterface = R"(<?xml version="1.0" encoding="UTF-8"?>
<interface>
  <window name="Options" title="Options" left="100" top="80" width="400" height="300"
          attributes="close toolbar">
    <control kind="checkbox" signature="qVRL" id="501" title="Show icons" value="1"
             command="Of%1" left="20" top="20" width="200" height="18"/>
    <control kind="radio" signature="qVRL" id="502" title="By name" value="1" group="1"
             command="Of%2"/>
    <control kind="radio" signature="qVRL" id="503" title="By date" group="1" command="Of%3"/>
    <control kind="edittext" signature="qVRL" id="506" text="10"/>
    <control kind="statictext" signature="qVRL" id="507" text="Items:"/>
    <control kind="popup" signature="qVRL" id="508" title="Size" maximum="5" value="1"/>
    <control kind="push" signature="qVRL" id="509" title="Apply" enabled="false" command="aply"/>
    <control kind="push" signature="qVRL" id="511" title="Help" active="false"/>
    <control kind="push" signature="qVRL" id="512" title="Secret" visible="false"/>
    <control kind="push" signature="qVRL" id="513" title="Ignored" command="nope"/>
    <control kind="push" signature="qVRL" id="510" title="OK" command="ok  "/>
  </window>
  <window name="Folder" title="Folder &quot;A&quot;" left="10" top="10" width="200" height="100"
          attributes="close"/>
  <window name="Panel" title="Panel" left="0" top="0" width="50" height="50"/>
  <window name="Twins" title="Twins" left="0" top="0" width="200" height="100">
    <control kind="push" signature="qVRL" id="1" title="OK" command="ok 1"
             left="10" top="10" width="60" height="20"/>
    <control kind="push" signature="qVRL" id="2" title="OK" command="ok 2"
             left="10" top="40" width="60" height="20"/>
  </window>
</interface>
)";

// What the window's handlers heard, in order.
std::vector<std::string> gHeard;
// Counts fills, not visits: FillOnDemand adds items only while the submenu is empty.
int gFills = 0;  // how often the pop-up's submenu was filled

// Turns a four-character code into text, highest byte first, so trailing spaces survive: 'ok  '
// becomes "ok  ".
std::string Code(UInt32 code) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>((code >> shift) & 0xFF);
  return text;
}

// Installed on Options and Folder, and on the copies some tests make, with the window itself as
// user data. It records commands, keys and the closed event. Command 'nope' is passed on, so the
// driver reports "passed on". Command 'ok  ' and cmd+w dispose the window, which is what produces
// "window closed". Return is handled and other keys are not.
OSStatus WindowHandler(EventHandlerCallRef, EventRef event, void* window) {
  switch (GetEventClass(event)) {
    case kEventClassCommand: {
      HICommand command{};
      GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command,
                        nullptr, &command);
      gHeard.push_back("command " + Code(command.commandID));
      if (command.commandID == 'nope') return eventNotHandledErr;
      if (command.commandID == 'ok  ') DisposeWindow(static_cast<WindowRef>(window));
      return noErr;
    }
    case kEventClassKeyboard: {
      char key = 0;
      UInt32 modifiers = 0;
      // Only the first byte of the key's character codes is read, which is enough for the
      // single-byte keys these tests press.
      GetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, nullptr, 1, nullptr, &key);
      GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers,
                        nullptr, &modifiers);
      // The key is recorded as its decimal code, so Return appears as "key 13", x as "key 120" and
      // cmd+w as "key 119 cmd".
      gHeard.push_back("key " + std::to_string(key) + (modifiers & cmdKey ? " cmd" : ""));
      if (key == 'w' && (modifiers & cmdKey)) {
        DisposeWindow(static_cast<WindowRef>(window));
        return noErr;
      }
      // This split is what gives "handled" for Return and "passed on" for any other key reaching
      // the window.
      return key == 13 ? noErr : eventNotHandledErr;
    }
    case kEventClassWindow:
      if (GetEventKind(event) == kEventWindowClosed) gHeard.push_back("closed");
      return eventNotHandledErr;
    default:
      return eventNotHandledErr;
  }
}

// Keeps the window open when its close box is clicked.
OSStatus RefuseClose(EventHandlerCallRef, EventRef, void*) {
  // Returning noErr from the close request consumes it, so the window is not closed and the driver
  // reports that it stays open.
  gHeard.push_back("close refused");
  return noErr;
}

// Digits and editing keys only.
ControlKeyFilterResult DigitsOnly(ControlRef, SInt16*, SInt16* charCode, EventModifiers*) {
  // Control characters below 0x20, such as Return and backspace, pass along with the digits;
  // everything else is blocked. Typing "4a2 b!" therefore leaves "42".
  bool digit = *charCode >= '0' && *charCode <= '9';
  return digit || *charCode < 0x20 ? kControlKeyFilterPassKey : kControlKeyFilterBlockKey;
}

void AppendItem(MenuRef menu, const char* text, MenuCommand command) {
  // The CFString made from the UTF-8 text is released once the item is appended. The new item's
  // index is not used.
  CFStringRef string = tb::CFStringFromUtf8(text);
  MenuItemIndex index = 0;
  AppendMenuItemTextWithCFString(menu, string, 0, command, &index);
  CFRelease(string);
}

// Fills the "Sizes" submenu as the pointer reaches its item, as a launcher's do.
OSStatus FillOnDemand(EventHandlerCallRef, EventRef event, void*) {
  // Runs when an item of the pop-up's menu becomes the target. It finds that item's submenu and,
  // only if it is empty, adds Medium and Large. Items without a submenu are left alone. It returns
  // eventNotHandledErr either way, so it never cuts the menu's own handling short.
  MenuRef menu = nullptr;
  MenuItemIndex item = 0;
  GetEventParameter(event, kEventParamDirectObject, typeMenuRef, nullptr, sizeof menu, nullptr,
                    &menu);
  GetEventParameter(event, kEventParamMenuItemIndex, typeMenuItemIndex, nullptr, sizeof item,
                    nullptr, &item);
  MenuRef submenu = nullptr;
  if (GetMenuItemHierarchicalMenu(menu, item, &submenu) != noErr || !submenu) {
    return eventNotHandledErr;
  }
  if (CountMenuItems(submenu) == 0) {
    ++gFills;
    AppendItem(submenu, "Medium", 'med ');
    AppendItem(submenu, "Large", 'lrg ');
  }
  return eventNotHandledErr;
}

OSStatus ToolbarDelegate(EventHandlerCallRef, EventRef event, void*) {
  // The default identifiers fix the toolbar's order, which scripts use as item numbers 1 to 5:
  // Info, separator, Reload, Off, flexible space.
  if (GetEventKind(event) == kEventToolbarGetDefaultIdentifiers) {
    CFMutableArrayRef identifiers = nullptr;
    GetEventParameter(event, kEventParamMutableArray, typeCFMutableArrayRef, nullptr,
                      sizeof identifiers, nullptr, &identifiers);
    CFArrayAppendValue(identifiers, CFSTR("com.example.info"));
    CFArrayAppendValue(identifiers, kHIToolbarSeparatorIdentifier);
    CFArrayAppendValue(identifiers, CFSTR("com.example.reload"));
    CFArrayAppendValue(identifiers, CFSTR("com.example.off"));
    CFArrayAppendValue(identifiers, kHIToolbarFlexibleSpaceIdentifier);
    return noErr;
  }
  // Only item creation is handled beyond this point. Identifiers this delegate does not know,
  // including the standard separator and flexible space, return eventNotHandledErr.
  if (GetEventKind(event) != kEventToolbarCreateItemWithIdentifier) return eventNotHandledErr;
  CFStringRef identifier = nullptr;
  GetEventParameter(event, kEventParamToolbarItemIdentifier, typeCFStringRef, nullptr,
                    sizeof identifier, nullptr, &identifier);
  std::string name = tb::Utf8FromCFString(identifier);
  HIToolbarItemRef item = nullptr;
  if (name == "com.example.info") {
    HIToolbarItemCreate(identifier, kHIToolbarItemNoAttributes, &item);
    HIToolbarItemSetLabel(item, CFSTR("Info"));
    IconRef icon = nullptr;
    // Info has to get the system folder icon: the show listing expects "icon" for item 1. Reload
    // has neither an icon nor a command, and Off is created disabled but still carries a command.
    if (GetIconRef(0, kSystemIconsCreator, kGenericFolderIcon, &icon) == noErr) {
      HIToolbarItemSetIconRef(item, icon);
      ReleaseIconRef(icon);
    }
    HIToolbarItemSetCommandID(item, 'info');
  } else if (name == "com.example.reload") {
    HIToolbarItemCreate(identifier, kHIToolbarItemNoAttributes, &item);
    HIToolbarItemSetLabel(item, CFSTR("Reload"));
  } else if (name == "com.example.off") {
    HIToolbarItemCreate(identifier, kHIToolbarItemDisabled, &item);
    HIToolbarItemSetLabel(item, CFSTR("Off"));
    HIToolbarItemSetCommandID(item, 'off ');
  } else {
    return eventNotHandledErr;
  }
  // The created item is handed back through the event's toolbar-item parameter.
  SetEventParameter(event, kEventParamToolbarItem, typeHIToolbarItemRef, sizeof item, &item);
  return noErr;
}

class WindowScript : public tb::test::TempSystemDisk {
 protected:
  void SetUp() override {
    TempSystemDisk::SetUp();
    // The globals outlive each test, so they are reset here before any handler can record into
    // them.
    gHeard.clear();
    gFills = 0;
    // main.nib is written into a bundle's Resources folder under the temporary root. It is then
    // opened by bundle and nib name, the way an application would load it.
    fs::path bundlePath = root() / "Panel.bundle";
    fs::create_directories(bundlePath / "Contents" / "Resources");
    tb::test::WriteText(bundlePath / "Contents" / "Resources" / "main.nib", kInterface);
    CFURLRef url = tb::CFURLFromPath(bundlePath, true);
    bundle_ = CFBundleCreate(nullptr, url);
    CFRelease(url);
    ASSERT_NE(bundle_, nullptr);
    ASSERT_EQ(CreateNibReferenceWithCFBundle(bundle_, CFSTR("main"), &nib_), noErr);
    ASSERT_EQ(CreateWindowFromNib(nib_, CFSTR("Options"), &options_), noErr);
    ASSERT_EQ(CreateWindowFromNib(nib_, CFSTR("Folder"), &folder_), noErr);
    ASSERT_EQ(CreateWindowFromNib(nib_, CFSTR("Panel"), &panel_), noErr);
    // Options and Folder are shown and Panel stays hidden; the window listing gives these three as
    // windows 1, 2 and 3. Options is selected last.
    ShowWindow(options_);
    ShowWindow(folder_);
    SelectWindow(options_);

    const EventTypeSpec heard[] = {{kEventClassCommand, kEventCommandProcess},
                                   {kEventClassKeyboard, kEventRawKeyDown},
                                   {kEventClassWindow, kEventWindowClosed}};
    InstallEventHandler(GetWindowEventTarget(options_), NewEventHandlerUPP(WindowHandler), 3, heard,
                        options_, nullptr);
    InstallEventHandler(GetWindowEventTarget(folder_), NewEventHandlerUPP(WindowHandler), 3, heard,
                        folder_, nullptr);

    // The key filter goes on field 506, so both "type" and "key" into that field pass through
    // DigitsOnly.
    ControlRef field = Control(506);
    ControlKeyFilterUPP filter = NewControlKeyFilterUPP(DigitsOnly);
    ASSERT_EQ(SetControlData(field, 0, kControlEditTextKeyFilterTag, sizeof filter, &filter),
              noErr);

    // The pop-up's menu has five items: 1 Small, 2 Sizes (with an empty submenu filled on demand),
    // 3 a separator, 4 Huge disabled, 5 Tiny. A path such as "2 1" means item 1 of item 2's
    // submenu.
    MenuRef sizes = nullptr, submenu = nullptr;
    ASSERT_EQ(CreateNewMenu(200, 0, &sizes), noErr);
    ASSERT_EQ(CreateNewMenu(201, 0, &submenu), noErr);
    AppendItem(sizes, "Small", 'sml ');
    AppendItem(sizes, "Sizes", 0);
    SetMenuItemHierarchicalMenu(sizes, 2, submenu);
    AppendItem(sizes, "-", 0);
    ChangeMenuItemAttributes(sizes, 3, kMenuItemAttrSeparator, 0);
    AppendItem(sizes, "Huge", 'huge');
    DisableMenuItem(sizes, 4);
    AppendItem(sizes, "Tiny", 'tiny');
    const EventTypeSpec target = {kEventClassMenu, kEventMenuTargetItem};
    InstallEventHandler(GetMenuEventTarget(sizes), NewEventHandlerUPP(FillOnDemand), 1, &target,
                        nullptr, nullptr);
    SetControlPopupMenuHandle(Control(508), sizes);
    // From here on the tests reach both menus only through the pop-up control and its item 2.
    ReleaseMenu(submenu);
    ReleaseMenu(sizes);

    HIToolbarRef toolbar = nullptr;
    // The delegate goes on the toolbar's own event target before the toolbar is attached to
    // Options. Afterwards only the window refers to it.
    ASSERT_EQ(HIToolbarCreate(CFSTR("com.example.options"), 0, &toolbar), noErr);
    const EventTypeSpec delegate[] = {{kEventClassToolbar, kEventToolbarGetDefaultIdentifiers},
                                      {kEventClassToolbar, kEventToolbarCreateItemWithIdentifier}};
    InstallEventHandler(HIObjectGetEventTarget(toolbar), NewEventHandlerUPP(ToolbarDelegate), 2,
                        delegate, nullptr, nullptr);
    ASSERT_EQ(SetWindowToolbar(options_, toolbar), noErr);
    CFRelease(toolbar);
  }

  void TearDown() override {
    // Disposes every window still listed, including copies a test created. Windows a test already
    // closed are no longer in the list.
    for (WindowRef window : tb::windows::WindowList()) DisposeWindow(window);
    if (nib_) DisposeNibReference(nib_);
    if (bundle_) CFRelease(bundle_);
    TempSystemDisk::TearDown();
  }

  // Looks up a control by its 'qVRL' signature and ID, in Options unless another window is given.
  // The status is ignored, so a missing control comes back null.
  ControlRef Control(SInt32 id, WindowRef window = nullptr) {
    ControlID controlID = {'qVRL', id};
    ControlRef control = nullptr;
    GetControlByID(window ? window : options_, &controlID, &control);
    return control;
  }

  // Runs one line through the window commands: its output lines, or "error: MESSAGE".
  std::vector<std::string> Run(const std::string& line) {
    std::istringstream in(line);
    tb::drivers::script::Reader reader(in);
    Command command;
    std::string error;
    // Every line fed in here must produce a command, including one whose split failed.
    EXPECT_TRUE(reader.Next(&command, &error)) << line;
    std::ostringstream out;
    // A new WindowCommands writing into a fresh stream for each line keeps each result to that
    // line's own output.
    WindowCommands windows(out);
    bool ok = windows.Run(command, &error);
    std::vector<std::string> lines;
    std::istringstream printed(out.str());
    for (std::string text; std::getline(printed, text);) lines.push_back(text);
    // The error message comes after any lines already printed, so a partial output and its error
    // stay in order.
    if (!ok) lines.push_back("error: " + error);
    return lines;
  }

  std::string FieldText(ControlRef field) {
    CFStringRef text = nullptr;
    // The result is empty when the field gives no string, and a string that is obtained is
    // released after conversion.
    GetControlData(field, 0, kControlEditTextCFStringTag, sizeof text, &text, nullptr);
    std::string utf8 = tb::Utf8FromCFString(text);
    if (text) CFRelease(text);
    return utf8;
  }

  CFBundleRef bundle_ = nullptr;
  IBNibRef nib_ = nullptr;
  WindowRef options_ = nullptr;
  WindowRef folder_ = nullptr;
  WindowRef panel_ = nullptr;
};

TEST_F(WindowScript, ListsAndShowsWindows) {
  // "windows" numbers windows from 1. Titles print in quotes with inner quotes escaped as \",
  // followed by visible or hidden.
  EXPECT_THAT(Run("windows"),
              ElementsAre("windows:", "  1 \"Options\" visible", "  2 \"Folder \\\"A\\\"\" visible",
                          "  3 \"Panel\" hidden"));
  // The listing follows the order of the interface file, not the IDs, which puts 510 last. Each
  // control line gives signature:ID, kind, title or text, value and states, then group and command
  // when present. The toolbar lists its items by number.
  const std::vector<std::string> options = {
      "window 1 \"Options\": visible",
      "controls:",
      "  qVRL:501 checkbox \"Show icons\": value 1, active, enabled, visible, command 'Of%1'",
      "  qVRL:502 radio \"By name\": value 1, active, enabled, visible, group 1, command 'Of%2'",
      "  qVRL:503 radio \"By date\": value 0, active, enabled, visible, group 1, command 'Of%3'",
      "  qVRL:506 edittext \"10\": value 0, active, enabled, visible",
      "  qVRL:507 statictext \"Items:\": value 0, active, enabled, visible",
      "  qVRL:508 popup \"Size\": value 1, active, enabled, visible",
      "  qVRL:509 push \"Apply\": value 0, active, disabled, visible, command 'aply'",
      "  qVRL:511 push \"Help\": value 0, inactive, enabled, visible",
      "  qVRL:512 push \"Secret\": value 0, active, enabled, hidden",
      "  qVRL:513 push \"Ignored\": value 0, active, enabled, visible, command 'nope'",
      "  qVRL:510 push \"OK\": value 0, active, enabled, visible, command 'ok  '",
      "toolbar: shown",
      "  1 \"Info\": icon, command 'info'",
      "  2 separator",
      "  3 \"Reload\": no icon, no command",
      "  4 \"Off\": no icon, command 'off ', disabled",
      "  5 flexible space",
  };
  EXPECT_EQ(Run("show 1"), options);
  // Naming the window by its quoted title gives exactly the listing that its number gives.
  EXPECT_EQ(Run("show \"Options\""), options);
  EXPECT_THAT(
      Run("show \"Folder \\\"A\\\"\""),
      ElementsAre("window 2 \"Folder \\\"A\\\"\": visible", "controls: (none)", "toolbar: none"));
  EXPECT_THAT(Run("show 3"),
              ElementsAre("window 3 \"Panel\": hidden", "controls: (none)", "toolbar: none"));
}

// Each step runs on what the steps before it left.
struct Step {
  const char* line;
  std::vector<std::string> output;
};

TEST_F(WindowScript, ActionsPrintTheirOutcome) {
  // Traced in order. The check box toggles from 1 to 0. "By date" turns on and "By name" turns
  // off. Static text has no command to report. 'nope' is passed on. Return is handled and x is
  // passed on. Toolbar items can be named by title or number. The toolbar button hides and then
  // shows the toolbar. "5" picks Tiny, value 5. "2 1" sends Medium's command but the value stays
  // 5. "1" sets the value back to 1.
  const Step steps[] = {
      {"click 1 qVRL:501", {"clicked qVRL:501 \"Show icons\": value 0, command 'Of%1' handled"}},
      {"click \"Options\" \"By date\"",
       {"clicked qVRL:503 \"By date\": value 1, command 'Of%3' handled"}},
      {"click 1 qVRL:507", {"clicked qVRL:507 \"Items:\": value 0"}},
      {"click 1 qVRL:513", {"clicked qVRL:513 \"Ignored\": value 0, command 'nope' passed on"}},
      {"key 1 return", {"pressed return: handled"}},
      {"key 1 x", {"pressed x: passed on"}},
      {"toolbar 1 \"Info\"", {"clicked toolbar item 1 \"Info\": command 'info' handled"}},
      {"toolbar 1 3", {"clicked toolbar item 3 \"Reload\": no command"}},
      {"toolbar-button 1", {"clicked the toolbar button: toolbar hidden"}},
      {"toolbar-button 1", {"clicked the toolbar button: toolbar shown"}},
      {"popup 1 qVRL:508 5", {"chose 5 \"Tiny\": command 'tiny' handled, value 5"}},
      {"popup 1 qVRL:508 2 1", {"chose 2 1 \"Medium\": command 'med ' handled, value 5"}},
      {"popup 1 qVRL:508 1", {"chose 1 \"Small\": command 'sml ' handled, value 1"}},
  };
  for (const Step& step : steps) EXPECT_EQ(Run(step.line), step.output) << step.line;

  EXPECT_EQ(GetControl32BitValue(Control(501)), 0);
  EXPECT_EQ(GetControl32BitValue(Control(502)), 0);  // its group's other button turned off
  EXPECT_EQ(GetControl32BitValue(Control(503)), 1);
  EXPECT_TRUE(IsWindowToolbarVisible(options_));
  // A pop-up's value changes only for a top-level choice: the submenu pick kept 5, and choosing
  // Small made it 1.
  EXPECT_EQ(GetControl32BitValue(Control(508)), 1);
  // The static-text click and both toolbar-button clicks sent no command or key, and Reload has no
  // command, so none of them appear here.
  EXPECT_THAT(gHeard,
              ElementsAre("command Of%1", "command Of%3", "command nope", "key 13", "key 120",
                          "command info", "command tiny", "command med ", "command sml "));
}

TEST_F(WindowScript, TypesThroughTheKeyFilter) {
  // The filter drops a, the space and !, and typing replaces the field's old "10". The output
  // quotes the text the field holds afterwards.
  EXPECT_THAT(Run("type 1 qVRL:506 \"4a2 b!\""), ElementsAre("typed into qVRL:506: \"42\""));
  EXPECT_EQ(FieldText(Control(506)), "42");
  // After typing, the field holds the focus, which the listing marks.
  EXPECT_THAT(Run("show 1"),
              Contains("  qVRL:506 edittext \"42\": value 0, active, enabled, visible, focus"));
  // The focused field takes printable keys through its filter; Return goes on to the window.
  EXPECT_THAT(Run("key 1 7"), ElementsAre("pressed 7: handled"));
  // Traced: 7 is added, making "427". z is blocked by the filter yet still reported as handled,
  // because the field took it. Backspace removes the 7. Return goes on to the window, so the field
  // ends as "42".
  EXPECT_THAT(Run("key 1 z"), ElementsAre("pressed z: handled"));
  EXPECT_THAT(Run("key 1 backspace"), ElementsAre("pressed backspace: handled"));
  EXPECT_THAT(Run("key 1 return"), ElementsAre("pressed return: handled"));
  EXPECT_EQ(FieldText(Control(506)), "42");
  // Only Return reached the window handler; the other three keys stayed in the field.
  EXPECT_THAT(gHeard, ElementsAre("key 13"));
  // Typing an empty string clears the field, because type replaces the text.
  EXPECT_THAT(Run("type 1 qVRL:506 \"\""), ElementsAre("typed into qVRL:506: \"\""));
  EXPECT_EQ(FieldText(Control(506)), "");
}

// The submenu starts empty. Following the path "2 2" fills it when the pointer passes item 2, then
// picks Large from it.
TEST_F(WindowScript, PopupFillsSubmenusAsThePointerPasses) {
  MenuRef submenu = nullptr;
  GetMenuItemHierarchicalMenu(GetControlPopupMenuHandle(Control(508)), 2, &submenu);
  EXPECT_EQ(CountMenuItems(submenu), 0);
  EXPECT_THAT(Run("popup 1 qVRL:508 2 2"),
              ElementsAre("chose 2 2 \"Large\": command 'lrg ' handled, value 1"));
  EXPECT_EQ(gFills, 1);
  EXPECT_EQ(CountMenuItems(submenu), 2);
  // The second path finds the submenu already filled, so gFills stays at 1. "Size" names the
  // pop-up by its title.
  EXPECT_THAT(Run("popup 1 \"Size\" 2 1"),
              ElementsAre("chose 2 1 \"Medium\": command 'med ' handled, value 1"));
  EXPECT_EQ(gFills, 1);
  EXPECT_THAT(gHeard, ElementsAre("command lrg ", "command med "));
}

TEST_F(WindowScript, PopupPathsThatCannotBeFollowed) {
  // Every path is checked before any command is sent. "2 9" is counted against the filled
  // submenu's 2 items and "6" against the top menu's 5. Item 2 alone opens a submenu and item 1
  // has none. A word that is not a number is refused. Check box 501 is not a pop-up.
  const Step steps[] = {
      {"popup 1 qVRL:508 2 9", {"error: item 2 9: no such item (the menu has 2)"}},
      {"popup 1 qVRL:508 2", {"error: item 2 \"Sizes\" opens a submenu"}},
      {"popup 1 qVRL:508 3", {"error: item 3 is a separator"}},
      {"popup 1 qVRL:508 4", {"error: item 4 \"Huge\" is disabled"}},
      {"popup 1 qVRL:508 1 1", {"error: item 1 \"Small\" has no submenu"}},
      {"popup 1 qVRL:508 6", {"error: item 6: no such item (the menu has 5)"}},
      {"popup 1 qVRL:508 x", {"error: not an item number: \"x\""}},
      {"popup 1 qVRL:501 1", {"error: qVRL:501 \"Show icons\" is not a pop-up button"}},
  };
  for (const Step& step : steps) EXPECT_EQ(Run(step.line), step.output) << step.line;
  EXPECT_TRUE(gHeard.empty());
}

TEST_F(WindowScript, ErrorsNameTheLineAndWhatIsMissing) {
  // Every line runs and is echoed. Failures print "error: line N:" and the script continues. The
  // result is the number of failed lines: 21 of the 22, since only "windows" succeeds. Window 0
  // and window 4 are both out of range. Type without its text gives the usage line. Close on
  // hidden Panel is refused for its missing close box.
  std::istringstream script(
      "windows\n"
      "show 4\n"
      "show \"Nowhere\"\n"
      "click 1 qVRL:999\n"
      "click 1 \"Cancel\"\n"
      "click 0 qVRL:501\n"
      "click 1 qVRL:509\n"
      "click 1 qVRL:511\n"
      "click 1 qVRL:512\n"
      "type 1 qVRL:501 12\n"
      "type 1 qVRL:506\n"
      "key 1 hyper+x\n"
      "key 1 cmd+\n"
      "toolbar 1 \"Nothing\"\n"
      "toolbar 1 9\n"
      "toolbar 1 2\n"
      "toolbar 1 \"Off\"\n"
      "toolbar 2 1\n"
      "toolbar-button 2\n"
      "close 3\n"
      "frobnicate\n"
      "show 1 \"unterminated\n");
  std::ostringstream out;
  EXPECT_EQ(tb::drivers::script::RunWindowScript(script, out), 21);
  EXPECT_EQ(out.str(),
            "> windows\n"
            "windows:\n"
            "  1 \"Options\" visible\n"
            "  2 \"Folder \\\"A\\\"\" visible\n"
            "  3 \"Panel\" hidden\n"
            "> show 4\n"
            "error: line 2: no such window: 4\n"
            "> show \"Nowhere\"\n"
            "error: line 3: no such window: \"Nowhere\"\n"
            "> click 1 qVRL:999\n"
            "error: line 4: no control qVRL:999 in window \"Options\"\n"
            "> click 1 \"Cancel\"\n"
            "error: line 5: no control \"Cancel\" in window \"Options\"\n"
            "> click 0 qVRL:501\n"
            "error: line 6: no such window: 0\n"
            "> click 1 qVRL:509\n"
            "error: line 7: qVRL:509 \"Apply\" is disabled in window \"Options\"\n"
            "> click 1 qVRL:511\n"
            "error: line 8: qVRL:511 \"Help\" is inactive in window \"Options\"\n"
            "> click 1 qVRL:512\n"
            "error: line 9: qVRL:512 \"Secret\" is hidden in window \"Options\"\n"
            "> type 1 qVRL:501 12\n"
            "error: line 10: qVRL:501 \"Show icons\" is not an edit field\n"
            "> type 1 qVRL:506\n"
            "error: line 11: usage: type W C TEXT\n"
            "> key 1 hyper+x\n"
            "error: line 12: unknown key \"hyper+x\"\n"
            "> key 1 cmd+\n"
            "error: line 13: unknown key \"cmd+\"\n"
            "> toolbar 1 \"Nothing\"\n"
            "error: line 14: no toolbar item \"Nothing\" in window \"Options\"\n"
            "> toolbar 1 9\n"
            "error: line 15: no toolbar item 9 in window \"Options\" (it has 5)\n"
            "> toolbar 1 2\n"
            "error: line 16: toolbar item 2 is a separator\n"
            "> toolbar 1 \"Off\"\n"
            "error: line 17: toolbar item 4 \"Off\" is disabled\n"
            "> toolbar 2 1\n"
            "error: line 18: window \"Folder \\\"A\\\"\" has no toolbar\n"
            "> toolbar-button 2\n"
            "error: line 19: window \"Folder \\\"A\\\"\" has no toolbar button\n"
            "> close 3\n"
            "error: line 20: window \"Panel\" has no close box\n"
            "> frobnicate\n"
            "error: line 21: unknown command \"frobnicate\"\n"
            "> show 1 \"unterminated\n"
            "error: line 22: unterminated quote\n");
  // Failed lines change nothing: no handler heard an event and the check box still holds 1.
  EXPECT_TRUE(gHeard.empty());
  EXPECT_EQ(GetControl32BitValue(Control(501)), 1);
}

TEST_F(WindowScript, HiddenToolbarRefusesItsItems) {
  // The toolbar is hidden directly, outside the script. Its items are then refused, and show
  // reports the hidden state.
  ShowHideWindowToolbar(options_, false, false);
  EXPECT_THAT(Run("toolbar 1 1"),
              ElementsAre("error: the toolbar of window \"Options\" is hidden"));
  EXPECT_THAT(Run("show 1"), Contains("toolbar: hidden"));
  EXPECT_TRUE(gHeard.empty());
}

TEST_F(WindowScript, CloseBoxClosesTheWindow) {
  // Clicking Folder's close box disposes it, and its handler sees the closed event. The remaining
  // windows are renumbered, so Panel becomes 2, and the old title no longer matches anything.
  EXPECT_THAT(Run("close 2"), ElementsAre("closed window \"Folder \\\"A\\\"\""));
  EXPECT_FALSE(IsValidWindowPtr(folder_));
  EXPECT_THAT(gHeard, ElementsAre("closed"));
  EXPECT_THAT(Run("windows"),
              ElementsAre("windows:", "  1 \"Options\" visible", "  2 \"Panel\" hidden"));
  EXPECT_THAT(Run("close \"Folder \\\"A\\\"\""),
              ElementsAre("error: no such window: \"Folder \\\"A\\\"\""));
}

TEST_F(WindowScript, CloseBoxAHandlerRefuses) {
  const EventTypeSpec close = {kEventClassWindow, kEventWindowClose};
  // Options' WindowHandler does not listen for the close request, so RefuseClose alone answers it.
  // The driver says "stays open" because the window still exists afterwards.
  InstallEventHandler(GetWindowEventTarget(options_), NewEventHandlerUPP(RefuseClose), 1, &close,
                      nullptr, nullptr);
  EXPECT_THAT(Run("close 1"), ElementsAre("window \"Options\" stays open"));
  EXPECT_TRUE(IsValidWindowPtr(options_));
  EXPECT_THAT(gHeard, ElementsAre("close refused"));
}

// Lines whose handlers close the window say so.
TEST_F(WindowScript, OutcomesTellWhenTheWindowWentAway) {
  struct Case {
    const char* line;
    const char* output;
    std::vector<std::string> heard;
  };
  const Case cases[] = {
      {"click 1 \"OK\"",
       "clicked qVRL:510 \"OK\": command 'ok  ' handled, window closed",
       {"command ok  ", "closed"}},
      {"key 1 cmd+w", "pressed cmd+w: handled, window closed", {"key 119 cmd", "closed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    gHeard.clear();
    WindowRef window = nullptr;
    // A fresh copy is made for each case because the line disposes it. Selecting the copy makes it
    // window 1, so the line acts on it and not on the fixture's Options.
    ASSERT_EQ(CreateWindowFromNib(nib_, CFSTR("Options"), &window), noErr);
    const EventTypeSpec heard[] = {{kEventClassCommand, kEventCommandProcess},
                                   {kEventClassKeyboard, kEventRawKeyDown},
                                   {kEventClassWindow, kEventWindowClosed}};
    InstallEventHandler(GetWindowEventTarget(window), NewEventHandlerUPP(WindowHandler), 3, heard,
                        window, nullptr);
    ShowWindow(window);
    SelectWindow(window);
    EXPECT_THAT(Run(c.line), ElementsAre(c.output));
    // The window pointer is no longer valid, which is how "window closed" is confirmed.
    EXPECT_FALSE(IsValidWindowPtr(window));
    EXPECT_EQ(gHeard, c.heard);
  }
}

// What a user cannot see, a script cannot touch.
TEST_F(WindowScript, HiddenWindowsRefuseEveryAction) {
  // A second Options window is created but never shown, so it lists as window 3 and is hidden.
  WindowRef hidden = nullptr;
  ASSERT_EQ(CreateWindowFromNib(nib_, CFSTR("Options"), &hidden), noErr);
  const EventTypeSpec heard[] = {{kEventClassCommand, kEventCommandProcess},
                                 {kEventClassKeyboard, kEventRawKeyDown}};
  InstallEventHandler(GetWindowEventTarget(hidden), NewEventHandlerUPP(WindowHandler), 2, heard,
                      hidden, nullptr);
  ASSERT_THAT(Run("windows"), Contains("  3 \"Options\" hidden"));
  // Every window action, hover included, is refused before any event reaches the window.
  for (const char* line : {"click 3 qVRL:501", "type 3 qVRL:506 1", "key 3 return", "toolbar 3 1",
                           "toolbar-button 3", "popup 3 qVRL:508 1", "hover 3 qVRL:501"}) {
    EXPECT_THAT(Run(line), ElementsAre("error: window \"Options\" is hidden")) << line;
  }
  EXPECT_TRUE(gHeard.empty());
  // The hidden copy's own check box still holds its starting 1, so the click never reached it.
  EXPECT_EQ(GetControl32BitValue(Control(501, hidden)), 1);
}

// Controls of one title are told apart by their place among those of that title.
TEST_F(WindowScript, ControlsSharingATitleAreNumbered) {
  // Twins is found by title. "#N" picks the Nth control with that title in interface order, and
  // the title may be quoted or bare.
  WindowRef twins = nullptr;
  ASSERT_EQ(CreateWindowFromNib(nib_, CFSTR("Twins"), &twins), noErr);
  const EventTypeSpec heard[] = {{kEventClassCommand, kEventCommandProcess}};
  InstallEventHandler(GetWindowEventTarget(twins), NewEventHandlerUPP(WindowHandler), 1, heard,
                      twins, nullptr);
  ShowWindow(twins);
  const Step steps[] = {
      {"click \"Twins\" \"OK\"#2", {"clicked qVRL:2 \"OK\": value 0, command 'ok 2' handled"}},
      {"click \"Twins\" OK#1", {"clicked qVRL:1 \"OK\": value 0, command 'ok 1' handled"}},
      {"click \"Twins\" \"OK\"",
       {"error: 2 controls are titled \"OK\" in window \"Twins\": say \"OK\"#1 to \"OK\"#2"}},
      {"click \"Twins\" \"OK\"#3",
       {"error: no control \"OK\"#3 in window \"Twins\" (it has 2 titled \"OK\")"}},
  };
  for (const Step& step : steps) EXPECT_EQ(Run(step.line), step.output) << step.line;
  EXPECT_THAT(gHeard, ElementsAre("command ok 2", "command ok 1"));
}

// Mouse events seen by Options, each written as "down h,v" or "moved h,v" in window coordinates.
std::vector<std::string> gMouse;

// Records the window's mouse events and shows the I-beam left of x = 100.
OSStatus MouseHandler(EventHandlerCallRef, EventRef event, void*) {
  Point where{};
  GetEventParameter(event, kEventParamWindowMouseLocation, typeQDPoint, nullptr, sizeof where,
                    nullptr, &where);
  bool down = GetEventKind(event) == kEventMouseDown;
  gMouse.push_back(std::string(down ? "down " : "moved ") + std::to_string(where.h) + "," +
                   std::to_string(where.v));
  // Only pointer moves change the cursor, and that cursor is what hover reports: the I-beam below
  // x = 100, the arrow from 100 up.
  if (!down) SetThemeCursor(where.h < 100 ? kThemeIBeamCursor : kThemeArrowCursor);
  return eventNotHandledErr;
}

// A click presses the mouse at the control's middle first; hover moves the pointer there, or
// to a point, and says the shape it took.
TEST_F(WindowScript, ClicksAndHoversReachTheWindowAsMouseEvents) {
  // gMouse is global, so it is cleared before this test records anything.
  gMouse.clear();
  const EventTypeSpec mouse[] = {{kEventClassMouse, kEventMouseDown},
                                 {kEventClassMouse, kEventMouseMoved}};
  InstallEventHandler(GetWindowEventTarget(options_), NewEventHandlerUPP(MouseHandler), 2, mouse,
                      nullptr, nullptr);
  // The click presses at the check box's middle: 20 + 200/2 = 120 across and 20 + 18/2 = 29 down,
  // so (120,29). A click sends only the mouse-down. Hover on the control moves to that same point,
  // and since 120 is at least 100 the shape is the arrow. (30,40) gives the I-beam. "x 40" is
  // refused before any event.
  const Step steps[] = {
      {"click 1 qVRL:501", {"clicked qVRL:501 \"Show icons\": value 0, command 'Of%1' handled"}},
      {"hover 1 qVRL:501", {"pointer over qVRL:501 \"Show icons\": arrow"}},
      {"hover 1 30 40", {"pointer over 30,40: i-beam"}},
      {"hover 1 x 40", {"error: not a point: x 40"}},
  };
  for (const Step& step : steps) EXPECT_EQ(Run(step.line), step.output) << step.line;
  // The check box spans 20..220 across and 20..38 down.
  EXPECT_THAT(gMouse, ElementsAre("down 120,29", "moved 120,29", "moved 30,40"));
}

// Claims is static and judges the words alone. Unknown words are not claimed, and neither is close
// without a window. A click is claimed only when its second word is an unquoted ID, so a quoted
// "qVRL:5" or a pair of paths leaves it to other commands.
TEST(WindowCommandLines, ClaimedOnlyWhenTheyNameAWindowOrAControl) {
  struct Case {
    const char* line;
    bool claimed;
  };
  // No window is open: "click" is the window command only when C is written as an ID.
  const Case cases[] = {
      {"windows", true},
      {"show 1", true},
      {"type 1 qVRL:1 x", true},
      {"key 1 return", true},
      {"toolbar 1 1", true},
      {"toolbar-button 1", true},
      {"popup 1 qVRL:1 1", true},
      {"close 1", true},
      {"close", false},
      {"click 1 qVRL:5", true},
      {"click 1 \"qVRL:5\"", false},
      {"click /tmp/a /tmp/b", false},
      {"click /tmp/a", false},
      {"ls /", false},
      {"keys cmd", false},
      {"choose 1 2", false},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.line);
    tb::drivers::script::Reader reader(in);
    Command command;
    std::string error;
    ASSERT_TRUE(reader.Next(&command, &error));
    // Each line is split by the same Reader a script uses, so quoting affects the claim just as it
    // would in a script.
    EXPECT_EQ(WindowCommands::Claims(command), c.claimed) << c.line;
  }
}

// With windows open, a click whose window word is a quoted title is claimed only when an open
// window has that title.
TEST_F(WindowScript, ClickClaimedForAnOpenWindowByTitle) {
  std::istringstream in("click \"Options\" \"OK\"\nclick \"Elsewhere\" \"OK\"\n");
  tb::drivers::script::Reader reader(in);
  Command command;
  std::string error;
  ASSERT_TRUE(reader.Next(&command, &error));
  EXPECT_TRUE(WindowCommands::Claims(command));
  ASSERT_TRUE(reader.Next(&command, &error));
  EXPECT_FALSE(WindowCommands::Claims(command));
}

}  // namespace
