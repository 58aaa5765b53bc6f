// Interface files in a bundle: found where localized resources are, refused with the platform's
// errors when missing or damaged, windows and menu bars made as the file describes them.
#include "windows_fixture.h"

namespace wintest {
namespace {

// Builds a document with one window named "W", the name the parameterized test asks for.
// Attributes go into the opening tag and controls go before the closing tag, so
// OneWindow("title=\"t\"") gives <interface><window name="W" title="t"></window></interface>.
std::string OneWindow(const std::string& windowAttributes, const std::string& controls = "") {
  return "<interface><window name=\"W\" " + windowAttributes + ">" + controls +
         "</window></interface>";
}

// Puts a single control in a titled window, so each control case differs from a valid file only in
// the control's attributes.
std::string OneControl(const std::string& controlAttributes) {
  return OneWindow("title=\"t\"", "<control " + controlAttributes + "/>");
}

// One row per file case. windowStatus is read only when openStatus is noErr, so rows that fail to
// open leave it as 0.
struct FileCase {
  const char* name;
  std::string text;     // written as English.lproj/case.nib unless `where` says otherwise
  const char* where;    // "lproj", "top", "none"
  const char* nibName;  // asked for
  OSStatus openStatus;
  OSStatus windowStatus;  // of CreateWindowFromNib(…, "W") when the file opened
};

// Any damage to the file's content fails at open time with the same
// kIBCarbonRuntimeCantFindNibFile as a missing file. A missing window is reported later, by
// CreateWindowFromNib, as kIBCarbonRuntimeCantFindObject. Unknown elements and unknown window
// attribute names are ignored, but a bad value for a known attribute rejects the whole file. The
// last two frame rows bracket the limit: 16383 in every field opens, while top and height of 16384
// do not.
const FileCase kFiles[] = {
    {"Localized", OneWindow("title=\"t\""), "lproj", "case", noErr, noErr},
    {"TopOfResources", OneWindow("title=\"t\""), "top", "case", noErr, noErr},
    {"Missing", "", "none", "case", kIBCarbonRuntimeCantFindNibFile, 0},
    {"OtherName", OneWindow("title=\"t\""), "lproj", "other", kIBCarbonRuntimeCantFindNibFile, 0},
    {"PathInName", OneWindow("title=\"t\""), "lproj", "../English.lproj/case",
     kIBCarbonRuntimeCantFindNibFile, 0},
    {"Empty", "", "lproj", "case", kIBCarbonRuntimeCantFindNibFile, 0},
    {"Truncated", "<interface><window name=\"W\" title=", "lproj", "case",
     kIBCarbonRuntimeCantFindNibFile, 0},
    {"Binary", std::string("\0\x01\xFF\xFE garbage", 13), "lproj", "case",
     kIBCarbonRuntimeCantFindNibFile, 0},
    {"OtherRoot", "<plist><window name=\"W\"/></plist>", "lproj", "case",
     kIBCarbonRuntimeCantFindNibFile, 0},
    {"NoWindow", "<interface/>", "lproj", "case", noErr, kIBCarbonRuntimeCantFindObject},
    {"OtherWindow", "<interface><window name=\"V\"/></interface>", "lproj", "case", noErr,
     kIBCarbonRuntimeCantFindObject},
    {"UnknownElementsIgnored", "<interface><future/><window name=\"W\" new=\"1\"/></interface>",
     "lproj", "case", noErr, noErr},
    {"WindowWithoutName", "<interface><window title=\"t\"/></interface>", "lproj", "case",
     kIBCarbonRuntimeCantFindNibFile, 0},
    {"UnknownAttribute", OneWindow("attributes=\"close wings\""), "lproj", "case",
     kIBCarbonRuntimeCantFindNibFile, 0},
    {"NumberWithText", OneWindow("left=\"12px\""), "lproj", "case", kIBCarbonRuntimeCantFindNibFile,
     0},
    {"NegativeWidth", OneWindow("width=\"-1\""), "lproj", "case", kIBCarbonRuntimeCantFindNibFile,
     0},
    {"BeyondTheCoordinateSpace", OneWindow("top=\"16384\" height=\"16384\""), "lproj", "case",
     kIBCarbonRuntimeCantFindNibFile, 0},
    {"LargestFrame", OneWindow("left=\"16383\" top=\"16383\" width=\"16383\" height=\"16383\""),
     "lproj", "case", noErr, noErr},
    {"UnknownKind", OneControl("kind=\"slider\""), "lproj", "case", kIBCarbonRuntimeCantFindNibFile,
     0},
    {"ShortCode", OneControl("kind=\"push\" signature=\"abc\""), "lproj", "case",
     kIBCarbonRuntimeCantFindNibFile, 0},
    {"LongCode", OneControl("kind=\"push\" command=\"abcde\""), "lproj", "case",
     kIBCarbonRuntimeCantFindNibFile, 0},
    {"CodeOutsideMacRoman", OneControl("kind=\"push\" command=\"ab✓d\""), "lproj", "case",
     kIBCarbonRuntimeCantFindNibFile, 0},
    {"ValueOutOfRange", OneControl("kind=\"checkbox\" value=\"2\""), "lproj", "case",
     kIBCarbonRuntimeCantFindNibFile, 0},
    {"BadFlag", OneControl("kind=\"push\" visible=\"maybe\""), "lproj", "case",
     kIBCarbonRuntimeCantFindNibFile, 0},
    {"BadStyle", OneControl("kind=\"push\" style=\"bold blink\""), "lproj", "case",
     kIBCarbonRuntimeCantFindNibFile, 0},
    {"LongKey",
     "<interface><menubar name=\"M\"><menu><item key=\"WW\"/></menu></menubar>"
     "</interface>",
     "lproj", "case", kIBCarbonRuntimeCantFindNibFile, 0},
    {"MenusTooDeep",
     "<interface><menubar name=\"M\"><menu>" +
         [] {
           // Nests nine item-and-menu pairs below the bar's first menu. The file is rejected even
           // though it also holds a valid window "W", so too deep a menu fails the whole file, not
           // just the menu bar.
           std::string nested;
           for (int i = 0; i < 9; ++i) nested += "<item title=\"x\"><menu>";
           for (int i = 0; i < 9; ++i) nested += "</menu></item>";
           return nested;
         }() +
         "</menu></menubar><window name=\"W\"/></interface>",
     "lproj", "case", kIBCarbonRuntimeCantFindNibFile, 0},
};

// Lets gtest print a failing case as its name rather than dumping the struct and its binary text.
void PrintTo(const FileCase& c, std::ostream* os) {
  *os << c.name;
}

// Combines the windows fixture with a FileCase parameter, so each row runs in a fresh fixture.
class InterfaceFiles : public WindowsTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(InterfaceFiles, OpenOrFailWithThePlatformsErrors) {
  const FileCase& c = GetParam();
  // "lproj" writes the file to WriteNib's default location, "top" writes it directly into
  // resources(), and any other value writes nothing.
  std::string where = c.where;
  if (where == "lproj") WriteNib("case", c.text);
  if (where == "top") WriteNib("case", c.text, resources());
  // Starts the output as a non-null value, so the test can tell that a failed open really writes
  // nullptr, as the check below requires.
  IBNibRef nib = reinterpret_cast<IBNibRef>(1);
  ASSERT_EQ(CreateNibReferenceWithCFBundle(bundle(), Str(c.nibName), &nib), c.openStatus);
  // A failed open leaves no reference to dispose, so the case ends here.
  if (c.openStatus != noErr) {
    EXPECT_EQ(nib, nullptr);
    return;
  }
  // Same non-null start as the nib, so a failed CreateWindowFromNib must clear the output itself.
  WindowRef window = reinterpret_cast<WindowRef>(1);
  EXPECT_EQ(CreateWindowFromNib(nib, Str("W"), &window), c.windowStatus);
  if (c.windowStatus == noErr) {
    EXPECT_TRUE(IsValidWindowPtr(window));
    EXPECT_FALSE(IsWindowVisible(window));  // made hidden
  } else {
    EXPECT_EQ(window, nullptr);
  }
  // Every file that opened, even one with no menubar element, answers an unknown menu bar name
  // with kIBCarbonRuntimeCantFindObject.
  EXPECT_EQ(SetMenuBarFromNib(nib, Str("Nothing")), kIBCarbonRuntimeCantFindObject);
  DisposeNibReference(nib);
}

// Names each instance after its row, for example
// Cases/InterfaceFiles.OpenOrFailWithThePlatformsErrors/Missing.
INSTANTIATE_TEST_SUITE_P(Cases, InterfaceFiles, ::testing::ValuesIn(kFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowsTest, WindowsAndControlsAreMadeAsTheFileDescribesThem) {
  // Registers an icon under creator 'test' and type 'TICN' before the window is made, so that a
  // control naming that pair can pick it up. The family handle is disposed right away, yet
  // controls[7] still gets the icon.
  Handle family = HandleWith(SmallIconFamily());
  IconRef icon = nullptr;
  ASSERT_EQ(RegisterIconRefFromIconFamily('test', 'TICN', family, &icon), noErr);
  DisposeHandle(family);

  WindowRef window = MakeWindow("Main");
  auto view = View(window);
  EXPECT_EQ(view.name, "Main");
  EXPECT_EQ(Utf8(view.title), "Main Window");
  EXPECT_EQ(view.bounds.left, 100);
  EXPECT_EQ(view.bounds.top, 80);
  EXPECT_EQ(view.bounds.right, 500);
  EXPECT_EQ(view.bounds.bottom, 380);
  // Compares the whole attribute word, so any extra bit set from the file fails the test.
  EXPECT_EQ(view.attributes,
            static_cast<WindowAttributes>(kWindowCloseBoxAttribute | kWindowToolbarButtonAttribute |
                                          kWindowStandardHandlerAttribute));
  EXPECT_FALSE(view.visible);
  ASSERT_EQ(view.controls.size(), 20u);  // in the file's order
  const auto& ok = view.controls[0];
  EXPECT_EQ(ok.kind, kControlKindPushButton);
  EXPECT_EQ(ok.id.signature, static_cast<OSType>('test'));
  EXPECT_EQ(ok.id.id, 1);
  EXPECT_EQ(ok.bounds.top, 12);
  EXPECT_EQ(ok.bounds.left, 10);
  EXPECT_EQ(ok.bounds.bottom, 32);
  EXPECT_EQ(ok.bounds.right, 90);
  EXPECT_EQ(Utf8(ok.title), "OK");
  // Codes shorter than four characters are expected padded with spaces, giving 'ok  '.
  EXPECT_EQ(ok.command, static_cast<UInt32>('ok  '));
  EXPECT_EQ(ok.style, bold | italic);
  // Control 4 is expected in radio group 2.
  EXPECT_EQ(view.controls[4].group, 2u);
  EXPECT_EQ(Utf8(view.controls[6].text), "Field");
  // Artwork by creator and type when it is registered; none when it is not.
  EXPECT_EQ(view.controls[7].icon, icon);
  EXPECT_EQ(view.controls[16].icon, nullptr);
  EXPECT_EQ(view.controls[17].id.signature, static_cast<OSType>('othr'));

  Rect bounds{};
  // The content-region bounds read through the platform call agree with the view's right edge of
  // 500.
  EXPECT_EQ(GetWindowBounds(window, kWindowContentRgn, &bounds), noErr);
  EXPECT_EQ(bounds.right, 500);
  CFStringRef title = nullptr;
  // The OK control is expected to be reachable by id 1 and to report its title through the
  // platform getter as well as the view.
  EXPECT_EQ(CopyControlTitleAsCFString(Control(window, 1), &title), noErr);
  EXPECT_EQ(tb::Utf8FromCFString(title), "OK");
  CFRelease(title);

  // Disposing the window drops exactly one ownership of the icon, the one taken by controls[7].
  // controls[16] took none because its icon is null.
  UInt16 owners = OwnersOf(icon);
  DisposeWindow(window);
  EXPECT_EQ(OwnersOf(icon), owners - 1);
  ReleaseIconRef(icon);
}

// Expected state of one menu item. A command or key of 0 means none. For separators only the
// separator flag is checked.
struct MenuItemExpect {
  const char* title;
  MenuCommand command;
  char key;
  bool enabled;
  bool separator;
  bool submenu;
};

TEST_F(WindowsTest, MenuBarFromTheFileHasCommandsAndKeyEquivalents) {
  IBNibRef nib = nullptr;
  ASSERT_EQ(CreateNibReferenceWithCFBundle(bundle(), Str("main"), &nib), noErr);
  // Opening the file installs no menus; only SetMenuBarFromNib does.
  EXPECT_TRUE(tb::windows::MenuBarMenus().empty());
  EXPECT_EQ(SetMenuBarFromNib(nib, Str("Other")), kIBCarbonRuntimeCantFindObject);
  ASSERT_EQ(SetMenuBarFromNib(nib, Str("MainMenu")), noErr);
  // The reference is disposed before the menus are read, so the installed menus must outlive it.
  DisposeNibReference(nib);

  auto menus = tb::windows::MenuBarMenus();
  ASSERT_EQ(menus.size(), 2u);
  CFStringRef title = nullptr;
  ASSERT_EQ(CopyMenuTitleAsCFString(menus[1], &title), noErr);
  // A non-ASCII menu title is expected to come back unchanged through CFString.
  EXPECT_EQ(tb::Utf8FromCFString(title), "Édition");
  CFRelease(title);
  EXPECT_EQ(GetMenuID(menus[1]), 300);

  const MenuItemExpect file[] = {
      {"New", 'new ', 'N', true, false, false},
      {"", 0, 0, true, true, false},
      {"Close", 'clos', 'W', false, false, false},
      {"Recent", 0, 0, true, false, true},
  };
  ASSERT_EQ(CountMenuItems(menus[0]), std::size(file));
  // Menu items are numbered from 1, hence file[i - 1].
  for (MenuItemIndex i = 1; i <= std::size(file); ++i) {
    const MenuItemExpect& e = file[i - 1];
    SCOPED_TRACE(i);
    MenuItemAttributes attributes = 0;
    EXPECT_EQ(GetMenuItemAttributes(menus[0], i, &attributes), noErr);
    EXPECT_EQ((attributes & kMenuItemAttrSeparator) != 0, e.separator);
    if (e.separator) continue;
    CFStringRef text = nullptr;
    ASSERT_EQ(CopyMenuItemTextAsCFString(menus[0], i, &text), noErr);
    EXPECT_EQ(tb::Utf8FromCFString(text), e.title);
    CFRelease(text);
    // Starts at 1 so that a getter which leaves the value untouched fails the rows that expect 0.
    MenuCommand command = 1;
    EXPECT_EQ(GetMenuItemCommandID(menus[0], i, &command), noErr);
    EXPECT_EQ(command, e.command);
    CharParameter key = 1;
    GetItemCmd(menus[0], i, &key);
    EXPECT_EQ(key, e.key);
    EXPECT_EQ(IsMenuItemEnabled(menus[0], i), e.enabled);
    MenuRef submenu = nullptr;
    EXPECT_EQ(GetMenuItemHierarchicalMenu(menus[0], i, &submenu), noErr);
    EXPECT_EQ(submenu != nullptr, e.submenu);
    // Only "Recent" has a submenu, and its single item carries 'rec1'.
    if (submenu) {
      ASSERT_EQ(CountMenuItems(submenu), 1);
      EXPECT_EQ(GetMenuItemCommandID(submenu, 1, &command), noErr);
      EXPECT_EQ(command, static_cast<MenuCommand>('rec1'));
    }
  }
}

}  // namespace
}  // namespace wintest
