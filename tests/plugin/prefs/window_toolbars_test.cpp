// The windows' toolbars, and the bundle's interface file that holds the two windows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <CFURL.h>
#include <Controls.h>
#include <HIToolbar.h>
#include <HostStrings.h>
#include <IBCarbonRuntime.h>
#include <IconView.h>
#include <MacErrors.h>
#include <WindowInput.h>
#include <WindowView.h>

#include <string>
#include <vector>

#include "plugin/entry/menu_cycle.h"
#include "plugin/prefs/bundle_icons.h"
#include "plugin/prefs/window_toolbars.h"
#include "tests/support/plugin_bundle.h"
#include "tests/support/plugin_fixture.h"

namespace {

using tb::windows::ToolbarItemKind;
using ::testing::ElementsAreArray;

// One toolbar item reduced to values a test can compare: identifier and label as UTF-8, command,
// attribute bits, and whether it has a picture. The defaulted == lets ElementsAreArray compare
// whole rows.
struct ToolbarRow {
  std::string identifier;
  std::string label;  // "" for standard items
  MenuCommand command = 0;
  OptionBits attributes = 0;
  bool icon = false;
  bool operator==(const ToolbarRow&) const = default;
};

// Converts the UTF-16 text to a CFString and back to UTF-8 so labels compare as std::string. The
// CFString is released only when one was made.
std::string Utf8(const std::u16string& text) {
  CFStringRef string = tb::CFStringFromUtf16(text);
  std::string utf8 = tb::Utf8FromCFString(string);
  if (string) CFRelease(string);
  return utf8;
}

// gtest's printer for ToolbarRow. It is found by argument-dependent lookup in this namespace, so a
// failed comparison shows each row as identifier, quoted label, command, attributes and an icon
// marker instead of raw bytes.
void PrintTo(const ToolbarRow& row, std::ostream* os) {
  *os << row.identifier << " \"" << row.label << "\" " << row.command << " " << row.attributes
      << (row.icon ? " icon" : "");
}

// Loads the installed plug-in bundle before each test. Afterwards it disposes every window still
// listed and then releases the bundle, undoing set-up in reverse order.
class WindowToolbars : public tb::test::PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    // Create and the icon checks read the bundle, so it must be loaded before any test body runs.
    tb::test::LoadPluginBundle(installedBundle());
  }
  void TearDown() override {
    // Windows are disposed before the bundle is released. This also covers windows a test left
    // open when an ASSERT stopped it early.
    for (WindowRef window : tb::windows::WindowList()) DisposeWindow(window);
    tb::test::ReleasePluginBundle();
    PluginFixture::TearDown();
  }

  // A window of the bundle's interface file "main".
  WindowRef Create(const char* name) {
    // EXPECT is used here because ASSERT cannot return a value. On failure the null check returns
    // nullptr, and the caller's ASSERT_NE stops the test.
    IBNibRef nib = nullptr;
    EXPECT_EQ(CreateNibReferenceWithCFBundle(gPluginBundle, CFSTR("main"), &nib), noErr);
    if (!nib) return nullptr;
    WindowRef window = nullptr;
    // The window name is converted as ASCII. The CFString and the nib reference are both let go as
    // soon as the window exists.
    CFStringRef windowName = CFStringCreateWithCString(nullptr, name, kCFStringEncodingASCII);
    EXPECT_EQ(CreateWindowFromNib(nib, windowName, &window), noErr) << name;
    CFRelease(windowName);
    DisposeNibReference(nib);
    return window;
  }

  // Describes the window and maps its toolbar items to rows, in toolbar order. A failed
  // description is only recorded by EXPECT_TRUE: the rows are still built from whatever the view
  // holds, and the comparison then fails.
  static std::vector<ToolbarRow> Rows(WindowRef window) {
    tb::windows::WindowView view;
    EXPECT_TRUE(tb::windows::DescribeWindow(window, &view));
    std::vector<ToolbarRow> rows;
    for (const auto& item : view.toolbar) {
      rows.push_back({Utf8(item.identifier), Utf8(item.label), item.command, item.attributes,
                      item.icon != nullptr});
    }
    return rows;
  }

  // The 'icns' resource the item's picture must come from, compared byte for byte.
  void ExpectIconFromResource(IconRef icon, SInt16 id) {
    IconRef expected = nullptr;
    RegisterBundleIcon(id, 'tEST', &expected);
    ASSERT_NE(expected, nullptr);
    auto want = tb::icons::FamilyData(expected);
    auto got = tb::icons::FamilyData(icon);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin(), got.end())) << "'icns' " << id;
    ReleaseIconRef(expected);
  }
};

// Expected toolbar of FolderWindow (paired with PrefsToolbarHandler below), in display order. The
// standard separator and flexible space have no label, command or picture. The attributes column
// checks which items cannot be removed or are anchored left.
const std::vector<ToolbarRow> kPrefsRows = {
    {"com.quobrin.vantorel.default", "Defaults", 'dFUT', kHIToolbarItemCantBeRemoved, true},
    {"com.apple.hitoolbox.toolbar.separator", "", 0, 0, false},
    {"com.quobrin.vantorel.clear", "Clear Recents", 'DfUT', kHIToolbarItemAnchoredLeft, true},
    {"com.apple.hitoolbox.toolbar.flexiblespace", "", 0, 0, false},
    {"com.quobrin.vantorel.web", "Home Page", 'DFuT', 0, true},
};

// Expected toolbar of OptionWindow with InfoToolbarHandler: seven items, five of them with
// pictures, matching the five icon IDs in its case.
const std::vector<ToolbarRow> kInfoRows = {
    {"com.quobrin.vantorel.open", "Open", 'OPT0', kHIToolbarItemCantBeRemoved, true},
    {"com.quobrin.vantorel.reveal", "Reveal", 'oPT0', kHIToolbarItemCantBeRemoved, true},
    {"com.apple.hitoolbox.toolbar.separator", "", 0, 0, false},
    {"com.quobrin.vantorel.remove", "Remove Fork", 'OpT0', kHIToolbarItemCantBeRemoved, true},
    {"com.quobrin.vantorel.delete", "Delete", 'OPt0', kHIToolbarItemCantBeRemoved, true},
    {"com.apple.hitoolbox.toolbar.flexiblespace", "", 0, 0, false},
    {"com.quobrin.vantorel.optionweb", "Home Page", 'opT0', 0, true},
};

// One run of the toolbar test: the window to create, the delegate to attach, its expected rows,
// and the icon resource IDs.
struct WindowCase {
  const char* window;
  EventHandlerProcPtr delegate;
  const std::vector<ToolbarRow>* rows;
  std::vector<SInt16> iconIDs;  // of the items with a picture, in order
};

class ToolbarOfEachWindow : public WindowToolbars,
                            public ::testing::WithParamInterface<WindowCase> {};

TEST_P(ToolbarOfEachWindow, ShowsItsItemsInOrderWithTheButton) {
  WindowRef window = Create(GetParam().window);
  ASSERT_NE(window, nullptr);
  AttachToolbar(window, GetParam().delegate);

  EXPECT_THAT(Rows(window), ElementsAreArray(*GetParam().rows));
  WindowAttributes attributes = 0;
  GetWindowAttributes(window, &attributes);
  EXPECT_TRUE(attributes & kWindowToolbarButtonAttribute);

  tb::windows::WindowView view;
  ASSERT_TRUE(tb::windows::DescribeWindow(window, &view));
  // next advances only on pictured items. ASSERT_LT stops before indexing past iconIDs when there
  // are more pictured items than IDs, and the final EXPECT_EQ catches fewer. For FolderWindow, the
  // items at 0, 2 and 4 take 132, 133 and 134, so next ends at 3.
  size_t next = 0;
  for (const auto& item : view.toolbar) {
    if (!item.icon) continue;
    ASSERT_LT(next, GetParam().iconIDs.size());
    ExpectIconFromResource(item.icon, GetParam().iconIDs[next++]);
  }
  EXPECT_EQ(next, GetParam().iconIDs.size());
}

// Runs are named by window. OptionWindow's pictured items take 135 to 138 and then 134, the same
// ID as FolderWindow's last item; both of those items are labelled Home Page.
INSTANTIATE_TEST_SUITE_P(
    Windows, ToolbarOfEachWindow,
    ::testing::Values(
        WindowCase{"FolderWindow", PrefsToolbarHandler, &kPrefsRows, {132, 133, 134}},
        WindowCase{"OptionWindow", InfoToolbarHandler, &kInfoRows, {135, 136, 137, 138, 134}}),
    [](const auto& info) { return std::string(info.param.window); });

// A request for an identifier outside the window's list is left to the toolbar, which makes
// nothing of it; the delegate answers only its own.
TEST_F(WindowToolbars, DelegateRefusesForeignIdentifiers) {
  // A bare toolbar with only InfoToolbarHandler installed for create-item events, so every result
  // below comes from that delegate alone. The toolbar itself is passed as the handler's user data.
  HIToolbarRef toolbar = nullptr;
  ASSERT_EQ(HIToolbarCreate(CFSTR("com.quobrin.vantorel"), 0, &toolbar), noErr);
  const EventTypeSpec kinds[] = {{kEventClassToolbar, kEventToolbarCreateItemWithIdentifier}};
  InstallEventHandler(HIObjectGetEventTarget(toolbar), NewEventHandlerUPP(InfoToolbarHandler), 1,
                      kinds, toolbar, nullptr);
  struct Case {
    CFStringRef identifier;
    OSStatus result;
  };
  const Case cases[] = {
      {CFSTR("com.quobrin.vantorel.reveal"), noErr},
      {CFSTR("com.quobrin.vantorel.default"), eventNotHandledErr},  // the other window's
      {CFSTR("com.apple.hitoolbox.toolbar.separator"), eventNotHandledErr},
      {CFSTR("com.example.other"), eventNotHandledErr},
  };
  // Each identifier gets a fresh event, is sent to the toolbar, and any item is then read back. An
  // item must come back exactly when the result is noErr, and it is released when present.
  for (const Case& c : cases) {
    EventRef event = nullptr;
    ASSERT_EQ(CreateEvent(nullptr, kEventClassToolbar, kEventToolbarCreateItemWithIdentifier, 0, 0,
                          &event),
              noErr);
    SetEventParameter(event, kEventParamToolbarItemIdentifier, typeCFStringRef, sizeof c.identifier,
                      &c.identifier);
    EXPECT_EQ(SendEventToEventTarget(event, HIObjectGetEventTarget(toolbar)), c.result);
    HIToolbarItemRef item = nullptr;
    GetEventParameter(event, kEventParamToolbarItem, typeHIToolbarItemRef, nullptr, sizeof item,
                      nullptr, &item);
    EXPECT_EQ(item != nullptr, c.result == noErr);
    if (item) CFRelease(item);
    ReleaseEvent(event);
  }
  CFRelease(toolbar);
}

// Every control the windows' code fetches, with the kind and command it relies on.
struct ControlCase {
  const char* window;
  SInt32 id;
  ControlKind kind;
  UInt32 command;
};

// Each entry is fetched by a ControlID made of the shared signature and its number. A command of 0
// means the control must have none.
const ControlCase kControls[] = {
    {"OptionWindow", 499, kControlKindIcon, 0},
    {"OptionWindow", 500, kControlKindEditText, 0},
    {"OptionWindow", 501, kControlKindStaticText, 0},
    {"OptionWindow", 502, kControlKindEditText, 0},
    {"OptionWindow", 503, kControlKindEditText, 0},
    {"OptionWindow", 504, kControlKindCheckBox, 'AO_3'},
    {"OptionWindow", 505, kControlKindCheckBox, 'AO_1'},
    {"OptionWindow", 506, kControlKindCheckBox, 'AO_2'},
    {"OptionWindow", 507, kControlKindCheckBox, 'AO_4'},
    {"OptionWindow", 508, kControlKindCheckBox, 'AO_5'},
    {"OptionWindow", 509, kControlKindPopupButton, 0},
    {"FolderWindow", 500, kControlKindStaticText, 0},
    {"FolderWindow", 501, kControlKindCheckBox, 'Of%1'},
    {"FolderWindow", 502, kControlKindCheckBox, 'Of%2'},
    {"FolderWindow", 503, kControlKindCheckBox, 'Of%3'},
    {"FolderWindow", 504, kControlKindCheckBox, 'Of%4'},
    {"FolderWindow", 505, kControlKindCheckBox, 'Of%5'},
    {"FolderWindow", 506, kControlKindCheckBox, 'Of%6'},
    {"FolderWindow", 507, kControlKindCheckBox, 'Of%7'},
    {"FolderWindow", 508, kControlKindCheckBox, 'Of%8'},
    {"FolderWindow", 509, kControlKindCheckBox, 'Of%9'},
    {"FolderWindow", 510, kControlKindCheckBox, 'Of%A'},
    {"FolderWindow", 511, kControlKindCheckBox, 'Of%B'},
    {"FolderWindow", 512, kControlKindRadioButton, 'Of%C'},
    {"FolderWindow", 513, kControlKindRadioButton, 'Of%D'},
    {"FolderWindow", 514, kControlKindRadioButton, 'Of%E'},
    {"FolderWindow", 515, kControlKindRadioButton, 'Of%F'},
};

// Fetches every listed control of each window by ID and checks its kind and command. SCOPED_TRACE
// names the window and ID in any failure. A window left open by a failed ASSERT is disposed by
// TearDown.
TEST_F(WindowToolbars, InterfaceFileHoldsEveryControlTheWindowsUse) {
  for (const char* name : {"OptionWindow", "FolderWindow"}) {
    WindowRef window = Create(name);
    ASSERT_NE(window, nullptr) << name;
    for (const ControlCase& c : kControls) {
      if (std::string(c.window) != name) continue;
      SCOPED_TRACE(std::string(name) + " " + std::to_string(c.id));
      ControlID id = {'qVRL', c.id};
      ControlRef control = nullptr;
      ASSERT_EQ(GetControlByID(window, &id, &control), noErr);
      ControlKind kind = 0;
      GetControlKind(control, &kind);
      EXPECT_EQ(kind, c.kind);
      UInt32 command = 0;
      GetControlCommandID(control, &command);
      EXPECT_EQ(command, c.command);
    }
    DisposeWindow(window);
  }
}

// The buttons are found by command, not by ID: each field has its OK and Cancel.
TEST_F(WindowToolbars, InfoWindowHasOkAndCancelForEachField) {
  WindowRef window = Create("OptionWindow");
  ASSERT_NE(window, nullptr);
  tb::windows::WindowView view;
  ASSERT_TRUE(tb::windows::DescribeWindow(window, &view));
  // Push buttons are collected by command and compared unordered, so only their presence counts,
  // not their layout order.
  std::vector<UInt32> commands;
  for (const auto& control : view.controls) {
    if (control.kind == kControlKindPushButton) commands.push_back(control.command);
  }
  EXPECT_THAT(commands,
              ::testing::UnorderedElementsAre('OK_1', 'CAN1', 'OK_2', 'CAN2', 'OK_3', 'CAN3'));
  // The four radio buttons form one group.
  WindowRef prefs = Create("FolderWindow");
  ASSERT_TRUE(tb::windows::DescribeWindow(prefs, &view));
  std::vector<UInt32> groups;
  for (const auto& control : view.controls) {
    if (control.kind == kControlKindRadioButton) groups.push_back(control.group);
  }
  ASSERT_EQ(groups.size(), 4u);
  // Requiring a nonzero group makes a zero shared by all four fail even though Each would accept
  // it.
  EXPECT_NE(groups[0], 0u);
  EXPECT_THAT(groups, ::testing::Each(groups[0]));
}

// A click on an item sends its command to the window, whose own handler carries it out.
TEST_F(WindowToolbars, ItemClickSendsItsCommandToTheWindow) {
  WindowRef window = Create("FolderWindow");
  ASSERT_NE(window, nullptr);
  AttachToolbar(window, PrefsToolbarHandler);
  // Static, because the handler lambda must have no captures to convert to the plain function
  // pointer NewEventHandlerUPP takes. It is cleared so each run starts empty.
  static std::vector<UInt32> seen;
  seen.clear();
  const EventTypeSpec kinds[] = {{kEventClassCommand, kEventCommandProcess}};
  InstallEventHandler(
      GetWindowEventTarget(window),
      NewEventHandlerUPP([](EventHandlerCallRef, EventRef event, void*) -> OSStatus {
        HICommand command{};
        GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command,
                          nullptr, &command);
        seen.push_back(command.commandID);
        // Returning noErr marks the command handled, so it is recorded once and goes no further.
        return noErr;
      }),
      1, kinds, nullptr, nullptr);
  // Items count from 0 in kPrefsRows order. Items 0 and 4 are the pictured items at the two ends,
  // so their commands arrive in that order. Item 1, the separator, has no command: it gives an
  // error and adds nothing to seen.
  EXPECT_EQ(tb::windows::ClickToolbarItem(window, 0), noErr);
  EXPECT_EQ(tb::windows::ClickToolbarItem(window, 4), noErr);
  EXPECT_NE(tb::windows::ClickToolbarItem(window, 1), noErr);  // the separator
  EXPECT_EQ(seen, (std::vector<UInt32>{'dFUT', 'DFuT'}));
}

}  // namespace
