// HIToolbar: a delegate on the toolbar's event target answers the toolbar's three questions;
// the toolbar makes its own separators and spaces, leaves out what the delegate refuses, shows
// the items in the window's view and sends an item's command to the window when clicked.
#include "windows_fixture.h"

namespace wintest {
namespace {

using tb::windows::ToolbarItemKind;

// What the delegate puts on an item it makes: label, command, and whether it gets the shared icon.
struct ItemSpec {
  const char* label;
  MenuCommand command;
  bool icon;
};

// State shared between the test and AnswerToolbar through the handler's userData. It holds the
// answers to give and counters of what was asked.
struct Delegate {
  std::vector<CFStringRef> defaults;
  std::map<std::string, ItemSpec> makes;  // identifiers the delegate makes items for
  IconRef icon = nullptr;
  HIToolbarRef toolbar = nullptr;
  // Counts default-identifier requests that carried an array to fill.
  int defaultAsks = 0;
  std::vector<std::string> asked;  // identifiers, in the order the toolbar asked for them
  // Counts item-creation requests that carried configuration data.
  int withConfigData = 0;
  // Counts events of any kind whose toolbar parameter is this toolbar.
  int withToolbar = 0;
};

// Installed on the toolbar's event target. Because it counts the toolbar parameter before the
// switch, withToolbar covers every event that reaches it, including kinds it does not answer.
OSStatus AnswerToolbar(EventHandlerCallRef, EventRef event, void* userData) {
  auto* d = static_cast<Delegate*>(userData);
  HIToolbarRef toolbar = nullptr;
  if (GetEventParameter(event, kEventParamToolbar, typeHIToolbarRef, nullptr, sizeof toolbar,
                        nullptr, &toolbar) == noErr &&
      toolbar == d->toolbar) {
    ++d->withToolbar;
  }
  switch (GetEventKind(event)) {
    case kEventToolbarGetDefaultIdentifiers: {
      CFMutableArrayRef array = nullptr;
      if (GetEventParameter(event, kEventParamMutableArray, typeCFMutableArrayRef, nullptr,
                            sizeof array, nullptr, &array) != noErr) {
        // Without an array to fill there is no answer, so the event is left to others.
        return eventNotHandledErr;
      }
      ++d->defaultAsks;
      // Appends the identifiers in their given order, which fixes the order in which the toolbar
      // later asks for items.
      for (CFStringRef identifier : d->defaults) CFArrayAppendValue(array, identifier);
      return noErr;
    }
    case kEventToolbarCreateItemWithIdentifier: {
      CFStringRef identifier = nullptr;
      if (GetEventParameter(event, kEventParamToolbarItemIdentifier, typeCFStringRef, nullptr,
                            sizeof identifier, nullptr, &identifier) != noErr) {
        return eventNotHandledErr;
      }
      CFTypeRef config = nullptr;
      if (GetEventParameter(event, kEventParamToolbarItemConfigData, typeCFTypeRef, nullptr,
                            sizeof config, nullptr, &config) == noErr) {
        ++d->withConfigData;
      }
      std::string name = tb::Utf8FromCFString(identifier);
      // Records the identifier before looking it up, so refused identifiers and the standard
      // separator and space identifiers also appear in asked.
      d->asked.push_back(name);
      auto spec = d->makes.find(name);
      // An identifier not in makes is refused by returning eventNotHandledErr. This includes the
      // standard identifiers, which the toolbar is expected to make itself.
      if (spec == d->makes.end()) return eventNotHandledErr;
      HIToolbarItemRef item = nullptr;
      if (HIToolbarItemCreate(identifier, kHIToolbarItemNoAttributes, &item) != noErr) {
        return eventNotHandledErr;
      }
      HIToolbarItemSetLabel(item, Str(spec->second.label));
      // Only specs with icon set hand over the icon, which is why the owner count rises by just
      // one.
      if (spec->second.icon) HIToolbarItemSetIconRef(item, d->icon);
      HIToolbarItemSetCommandID(item, spec->second.command);
      // Returns the new item in the event. The handler keeps no reference to it.
      SetEventParameter(event, kEventParamToolbarItem, typeHIToolbarItemRef, sizeof item, &item);
      return noErr;
    }
    default:
      return eventNotHandledErr;
  }
}

struct ExpectedItem {
  ToolbarItemKind kind;
  const char* identifier;
  const char* label;
  bool icon;
  MenuCommand command;
};

TEST_F(WindowsTest, DelegateRoundTripBuildsTheItemsClicksSendTheirCommands) {
  Handle family = HandleWith(SmallIconFamily());
  IconRef icon = nullptr;
  ASSERT_EQ(RegisterIconRefFromIconFamily('test', 'TBAR', family, &icon), noErr);
  DisposeHandle(family);
  // Baseline for the icon's owner count, compared after the toolbar is built and again after the
  // window is gone.
  UInt16 owners = OwnersOf(icon);

  WindowRef window = MakeWindow("Main");
  Delegate delegate;
  delegate.icon = icon;
  // Six defaults: three custom identifiers, one of which the delegate refuses, and the three
  // standard separator and space identifiers.
  delegate.defaults = {CFSTR("com.example.open"),    kHIToolbarSeparatorIdentifier,
                       CFSTR("com.example.refused"), kHIToolbarFlexibleSpaceIdentifier,
                       CFSTR("com.example.info"),    kHIToolbarSpaceIdentifier};
  delegate.makes = {{"com.example.open", {"Open", 'open', true}},
                    {"com.example.info", {"Get Info", 'info', false}}};
  ASSERT_EQ(
      HIToolbarCreate(CFSTR("com.example.toolbar"), kHIToolbarIsConfigurable, &delegate.toolbar),
      noErr);
  OptionBits attributes = 0;
  EXPECT_EQ(HIToolbarGetAttributes(delegate.toolbar, &attributes), noErr);
  EXPECT_EQ(attributes, static_cast<OptionBits>(kHIToolbarIsConfigurable));
  // Registers for allowed identifiers too, but AnswerToolbar does not answer that kind.
  const EventTypeSpec questions[] = {{kEventClassToolbar, kEventToolbarGetDefaultIdentifiers},
                                     {kEventClassToolbar, kEventToolbarGetAllowedIdentifiers},
                                     {kEventClassToolbar, kEventToolbarCreateItemWithIdentifier}};
  ASSERT_EQ(InstallEventHandler(HIObjectGetEventTarget(delegate.toolbar), AnswerToolbar, 3,
                                questions, &delegate, nullptr),
            noErr);
  ASSERT_EQ(SetWindowToolbar(window, delegate.toolbar), noErr);
  HIToolbarRef attached = nullptr;
  EXPECT_EQ(GetWindowToolbar(window, &attached), noErr);
  EXPECT_EQ(attached, delegate.toolbar);
  // After this release the test still uses delegate.toolbar, which relies on the window holding it
  // until DisposeWindow.
  CFRelease(delegate.toolbar);  // the window keeps it
  ASSERT_EQ(ShowHideWindowToolbar(window, true, false), noErr);

  // Five items: the refused identifier is left out, and the standard entries get their own kinds,
  // empty labels and no command.
  const ExpectedItem expected[] = {
      {ToolbarItemKind::item, "com.example.open", "Open", true, 'open'},
      {ToolbarItemKind::separator, "com.apple.hitoolbox.toolbar.separator", "", false, 0},
      {ToolbarItemKind::flexibleSpace, "com.apple.hitoolbox.toolbar.flexiblespace", "", false, 0},
      {ToolbarItemKind::item, "com.example.info", "Get Info", false, 'info'},
      {ToolbarItemKind::space, "com.apple.hitoolbox.toolbar.space", "", false, 0},
  };
  auto view = View(window);
  EXPECT_TRUE(view.hasToolbar);
  EXPECT_TRUE(view.toolbarVisible);
  ASSERT_EQ(view.toolbar.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(view.toolbar[i].kind, expected[i].kind);
    EXPECT_EQ(Utf8(view.toolbar[i].identifier), expected[i].identifier);
    EXPECT_EQ(Utf8(view.toolbar[i].label), expected[i].label);
    EXPECT_EQ(view.toolbar[i].icon, expected[i].icon ? icon : nullptr);
    EXPECT_EQ(view.toolbar[i].command, expected[i].command);
  }
  // Asked once, every identifier in order, each with the toolbar and its configuration data.
  EXPECT_EQ(View(window).toolbar.size(), std::size(expected));
  EXPECT_EQ(delegate.defaultAsks, 1);
  EXPECT_EQ(delegate.asked, (std::vector<std::string>{
                                "com.example.open", "com.apple.hitoolbox.toolbar.separator",
                                "com.example.refused", "com.apple.hitoolbox.toolbar.flexiblespace",
                                "com.example.info", "com.apple.hitoolbox.toolbar.space"}));
  EXPECT_EQ(delegate.withConfigData, 6);
  // Seven is one default-identifiers request plus six creation requests, so no other event
  // carrying this toolbar reached the handler.
  EXPECT_EQ(delegate.withToolbar, 7);
  // Only the "Open" item holds the icon, so it adds exactly one owner.
  EXPECT_EQ(OwnersOf(icon), owners + 1);

  CFArrayRef items = nullptr;
  ASSERT_EQ(HIToolbarCopyItems(delegate.toolbar, &items), noErr);
  ASSERT_EQ(CFArrayGetCount(items), static_cast<CFIndex>(std::size(expected)));
  // Index 3 is "Get Info" in the toolbar's order. The array returns a const pointer, so the cast
  // removes const to get the item reference.
  auto info = static_cast<HIToolbarItemRef>(const_cast<void*>(CFArrayGetValueAtIndex(items, 3)));
  CFStringRef label = nullptr;
  EXPECT_EQ(HIToolbarItemCopyLabel(info, &label), noErr);
  EXPECT_EQ(tb::Utf8FromCFString(label), "Get Info");
  CFRelease(label);
  MenuCommand command = 0;
  EXPECT_EQ(HIToolbarItemGetCommandID(info, &command), noErr);
  EXPECT_EQ(command, static_cast<MenuCommand>('info'));
  CFRelease(items);

  // Clicks by position: items send their commands to the window; separators and spaces don't.
  struct ClickCase {
    size_t index;
    OSStatus status;
    MenuCommand command;
  };
  // Indices 1 and 2 are the separator and flexible space, which are refused. Index 5 is past the
  // five items (0 to 4), so it is a parameter error.
  const ClickCase clicks[] = {{0, noErr, 'open'},
                              {1, errDataNotSupported, 0},
                              {2, errDataNotSupported, 0},
                              {3, noErr, 'info'},
                              {5, paramErr, 0}};
  Recorder& heard =
      Listen(GetWindowEventTarget(window), {{kEventClassCommand, kEventCommandProcess}});
  // Replying noErr makes the recorder handle the command, so the command ends at the window.
  heard.replies[{kEventClassCommand, kEventCommandProcess}] = noErr;
  for (const ClickCase& c : clicks) {
    SCOPED_TRACE(c.index);
    // Cleared before each click, so each row sees only its own command.
    heard.heard.clear();
    EXPECT_EQ(tb::windows::ClickToolbarItem(window, c.index), c.status);
    EXPECT_EQ(heard.Commands(), c.command ? std::vector<UInt32>{c.command} : std::vector<UInt32>{});
  }
  ASSERT_EQ(ShowHideWindowToolbar(window, false, false), noErr);
  // With the toolbar hidden, even a real item refuses the click.
  EXPECT_EQ(tb::windows::ClickToolbarItem(window, 0), errDataNotSupported);

  // The window releases the toolbar, the toolbar its items, the items their icons.
  DisposeWindow(window);
  // Disposing the window releases the toolbar, the toolbar its items, and the items the icon,
  // returning the count to the baseline.
  EXPECT_EQ(OwnersOf(icon), owners);
  // Once the toolbar is gone, its event target reads as null.
  EXPECT_EQ(HIObjectGetEventTarget(delegate.toolbar), nullptr);
  ReleaseIconRef(icon);
}

TEST_F(WindowsTest, ToolbarItemsKeepWhatTheyAreGiven) {
  HIToolbarItemRef item = nullptr;
  ASSERT_EQ(HIToolbarItemCreate(CFSTR("com.example.item"), kHIToolbarItemCantBeRemoved, &item),
            noErr);
  CFStringRef identifier = nullptr;
  EXPECT_EQ(HIToolbarItemCopyIdentifier(item, &identifier), noErr);
  EXPECT_EQ(tb::Utf8FromCFString(identifier), "com.example.item");
  CFRelease(identifier);
  OptionBits attributes = 0;
  EXPECT_EQ(HIToolbarItemGetAttributes(item, &attributes), noErr);
  EXPECT_EQ(attributes, static_cast<OptionBits>(kHIToolbarItemCantBeRemoved));
  EXPECT_NE(HIObjectGetEventTarget(item), nullptr);
  {
    // The label's source string is destroyed before the label is read back, so the item must keep
    // its own copy.
    Str label("Réglages");
    EXPECT_EQ(HIToolbarItemSetLabel(item, label), noErr);
  }
  CFStringRef label = nullptr;
  EXPECT_EQ(HIToolbarItemCopyLabel(item, &label), noErr);
  EXPECT_EQ(tb::Utf8FromCFString(label), "Réglages");
  CFRelease(label);
  // A toolbar is not an item, and an item cannot be a window's toolbar.
  WindowRef window = MakeWindow("Plain");
  // An item passed where a toolbar is expected is refused.
  EXPECT_EQ(SetWindowToolbar(window, item), paramErr);
  // With no toolbar attached, showing one fails and the toolbar stays hidden.
  EXPECT_EQ(ShowHideWindowToolbar(window, true, false), paramErr);
  EXPECT_FALSE(IsWindowToolbarVisible(window));
  CFRelease(item);
  // After its only reference is released the item's target is null, and setters then fail with
  // paramErr.
  EXPECT_EQ(HIObjectGetEventTarget(item), nullptr);
  EXPECT_EQ(HIToolbarItemSetCommandID(item, 'late'), paramErr);
}

}  // namespace
}  // namespace wintest
