// The Control Manager as a program uses it on a window made from an interface file: data by
// tag for every kind, values, states, IDs and commands, clicks.
#include <algorithm>

#include "windows_fixture.h"

namespace wintest {
namespace {

// Splits the four-character code from the high byte down, so 'pref' gives "pref". Used to label
// traces.
std::string CodeText(UInt32 code) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) text.push_back(static_cast<char>(code >> shift));
  return text;
}

// A key filter that passes every key and ignores its arguments.
ControlKeyFilterResult PassEverything(ControlRef, SInt16*, SInt16*, EventModifiers*) {
  return kControlKeyFilterPassKey;
}

// What the data tests hand to the controls, and what they must get back.
class ControlDataTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    // The icon is registered under 'test'/'TICN', and the family handle is disposed right after.
    Handle family = HandleWith(SmallIconFamily());
    ASSERT_EQ(RegisterIconRefFromIconFamily('test', 'TICN', family, &icon_), noErr);
    DisposeHandle(family);
    ASSERT_EQ(CreateNewMenu(200, 0, &menu_), noErr);
    // The picture handle holds kPictureBytes, which RoundTrip and the view compare against.
    picture_ = HandleWith(kPictureBytes);
  }
  // The null checks cover a SetUp that stopped at a failed ASSERT before creating everything.
  void TearDown() override {
    WindowsTest::TearDown();
    if (menu_) ReleaseMenu(menu_);
    if (picture_) DisposeHandle(picture_);
    if (icon_) ReleaseIconRef(icon_);
  }

  // A valid value for the tag, so that a refusal can only be about the control's kind.
  OSErr SetSample(ControlRef control, ControlDataTag tag) {
    // Tags outside this switch get paramErr. That keeps them apart from a control's
    // errDataNotSupported.
    switch (tag) {
      case kControlStaticTextTextTag:
        // Four Mac Roman bytes, with no terminator counted.
        return SetControlData(control, 0, tag, 4, "Caf\x8E");
      case kControlStaticTextCFStringTag: {
        CFStringRef text = CFSTR("x");
        // This tag's data is the CFStringRef itself, so the size is a pointer's and the address of
        // the reference is passed.
        return SetControlData(control, 0, tag, sizeof text, &text);
      }
      case kControlEditTextKeyFilterTag: {
        ControlKeyFilterUPP filter = NewControlKeyFilterUPP(PassEverything);
        return SetControlData(control, 0, tag, sizeof filter, &filter);
      }
      case kControlContentTag: {
        ControlButtonContentInfo info{};
        info.contentType = kControlContentIconRef;
        info.u.iconRef = icon_;
        return SetControlData(control, 0, tag, sizeof info, &info);
      }
      case kControlPictureHandleTag:
        // The handle is passed by address, sized as a handle.
        return SetControlData(control, 0, tag, sizeof picture_, &picture_);
      case kControlPopupButtonMenuRefTag:
        return SetControlData(control, 0, tag, sizeof menu_, &menu_);
    }
    return paramErr;
  }

  void RoundTrip(ControlRef control, ControlDataTag tag);

  // Thirteen bytes compared byte for byte after a set and a get, and against the view of a picture
  // control.
  static inline const std::vector<unsigned char> kPictureBytes = {
      0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x10, 0x11, 0x01, 0xFF};
  IconRef icon_ = nullptr;
  MenuRef menu_ = nullptr;
  Handle picture_ = nullptr;
};

void ControlDataTest::RoundTrip(ControlRef control, ControlDataTag tag) {
  // Starts at -1, so a GetControlDataSize that never writes shows up as a mismatch.
  Size size = -1;
  switch (tag) {
    case kControlStaticTextTextTag: {
      // Twelve bytes. \x8E reads as é in the view and through the CFString tag below.
      const std::string bytes = "Caf\x8E au lait";  // Mac Roman
      ASSERT_EQ(SetControlData(control, 0, tag, bytes.size(), bytes.data()), noErr);
      EXPECT_EQ(GetControlDataSize(control, 0, tag, &size), noErr);
      EXPECT_EQ(size, static_cast<Size>(bytes.size()));
      char buffer[64] = {};
      Size actual = 0;
      EXPECT_EQ(GetControlData(control, 0, tag, sizeof buffer, buffer, &actual), noErr);
      EXPECT_EQ(std::string(buffer, actual), bytes);
      // A 4-byte buffer is shorter than the 12-byte text. The call still succeeds.
      char small[4] = {};
      EXPECT_EQ(GetControlData(control, 0, tag, sizeof small, small, &actual), noErr);
      EXPECT_EQ(actual, static_cast<Size>(bytes.size()));  // the whole size, a part copied
      EXPECT_EQ(std::string(small, 4), bytes.substr(0, 4));
      EXPECT_EQ(Utf8(ViewOf(control).text), "Café au lait");
      CFStringRef text = nullptr;
      // Text set as bytes also reads back through the CFString tag, so both tags share one text.
      EXPECT_EQ(
          GetControlData(control, 0, kControlStaticTextCFStringTag, sizeof text, &text, nullptr),
          noErr);
      EXPECT_EQ(tb::Utf8FromCFString(text), "Café au lait");
      // The reference returned is a new one, the caller's to release.
      if (text) CFRelease(text);
      break;
    }
    case kControlStaticTextCFStringTag: {
      Str set("Été");
      CFStringRef in = set;
      ASSERT_EQ(SetControlData(control, 0, tag, sizeof in, &in), noErr);
      EXPECT_EQ(GetControlDataSize(control, 0, tag, &size), noErr);
      EXPECT_EQ(size, static_cast<Size>(sizeof(CFStringRef)));
      CFStringRef out = nullptr;
      EXPECT_EQ(GetControlData(control, 0, tag, sizeof out, &out, nullptr), noErr);
      ASSERT_NE(out, nullptr);
      EXPECT_NE(out, in);  // a new reference, the caller's to release
      EXPECT_EQ(tb::Utf8FromCFString(out), "Été");
      CFRelease(out);
      char bytes[8] = {};
      Size actual = 0;
      EXPECT_EQ(GetControlData(control, 0, kControlStaticTextTextTag, sizeof bytes, bytes, &actual),
                noErr);
      // The CFString set above reads back as the three Mac Roman bytes of its text.
      EXPECT_EQ(std::string(bytes, actual), "\x83t\x8E");
      break;
    }
    case kControlEditTextKeyFilterTag: {
      ControlKeyFilterUPP filter = NewControlKeyFilterUPP(PassEverything);
      ASSERT_EQ(SetControlData(control, 0, tag, sizeof filter, &filter), noErr);
      EXPECT_EQ(GetControlDataSize(control, 0, tag, &size), noErr);
      EXPECT_EQ(size, static_cast<Size>(sizeof filter));
      ControlKeyFilterUPP out = nullptr;
      EXPECT_EQ(GetControlData(control, 0, tag, sizeof out, &out, nullptr), noErr);
      EXPECT_EQ(out, filter);
      // A size other than that of a UPP is refused with paramErr.
      EXPECT_EQ(SetControlData(control, 0, tag, 1, &filter), paramErr);
      break;
    }
    case kControlContentTag: {
      // Clearing the content first means the owner count is taken while the control holds no icon.
      // The +1 below then counts this control's hold alone.
      ControlButtonContentInfo none{};
      none.contentType = kControlNoContent;
      ASSERT_EQ(SetControlData(control, 0, tag, sizeof none, &none), noErr);
      UInt16 owners = OwnersOf(icon_);
      ASSERT_EQ(SetSample(control, tag), noErr);
      EXPECT_EQ(OwnersOf(icon_), owners + 1);  // the control holds the icon
      EXPECT_EQ(GetControlDataSize(control, 0, tag, &size), noErr);
      EXPECT_EQ(size, static_cast<Size>(sizeof(ControlButtonContentInfo)));
      ControlButtonContentInfo out{};
      EXPECT_EQ(GetControlData(control, 0, tag, sizeof out, &out, nullptr), noErr);
      IconRef gotIcon = out.u.iconRef;  // the record is packed: no references into it
      EXPECT_EQ(out.contentType, kControlContentIconRef);
      EXPECT_EQ(gotIcon, icon_);
      EXPECT_EQ(ViewOf(control).icon, icon_);

      ControlButtonContentInfo picture{};
      picture.contentType = kControlContentPictHandle;
      picture.u.picture = picture_;
      // Setting no content releases the icon: its owner count returns to the baseline.
      ASSERT_EQ(SetControlData(control, 0, tag, sizeof none, &none), noErr);
      EXPECT_EQ(OwnersOf(icon_), owners);
      ASSERT_EQ(SetControlData(control, 0, tag, sizeof picture, &picture), noErr);
      // Switching to a picture clears the icon from the view.
      EXPECT_EQ(ViewOf(control).icon, nullptr);
      EXPECT_EQ(ViewOf(control).picture, kPictureBytes);
      out = {};
      EXPECT_EQ(GetControlData(control, 0, tag, sizeof out, &out, nullptr), noErr);
      EXPECT_EQ(out.contentType, kControlContentPictHandle);
      PicHandle gotPicture = out.u.picture;
      // The guard keeps the union from being read as a picture after a wrong content type has
      // already failed the EXPECT above.
      if (out.contentType == kControlContentPictHandle) {
        ASSERT_NE(gotPicture, nullptr);
        EXPECT_EQ(GetHandleSize(gotPicture), static_cast<Size>(kPictureBytes.size()));
        EXPECT_EQ(std::memcmp(*gotPicture, kPictureBytes.data(), kPictureBytes.size()), 0);
      }
      ControlButtonContentInfo bad{};
      // 99 is no known content type. It is refused with errDataNotSupported, not paramErr.
      bad.contentType = 99;
      EXPECT_EQ(SetControlData(control, 0, tag, sizeof bad, &bad), errDataNotSupported);
      ASSERT_EQ(SetSample(control, tag), noErr);  // held until the window goes
      break;
    }
    case kControlPictureHandleTag: {
      ASSERT_EQ(SetSample(control, tag), noErr);
      EXPECT_EQ(GetControlDataSize(control, 0, tag, &size), noErr);
      EXPECT_EQ(size, static_cast<Size>(sizeof(PicHandle)));
      PicHandle out = nullptr;
      EXPECT_EQ(GetControlData(control, 0, tag, sizeof out, &out, nullptr), noErr);
      ASSERT_NE(out, nullptr);
      EXPECT_EQ(GetHandleSize(out), static_cast<Size>(kPictureBytes.size()));
      EXPECT_EQ(std::memcmp(*out, kPictureBytes.data(), kPictureBytes.size()), 0);
      EXPECT_EQ(ViewOf(control).picture, kPictureBytes);
      break;
    }
    case kControlPopupButtonMenuRefTag: {
      // Holding the menu raises its retain count by exactly one.
      ItemCount retained = GetMenuRetainCount(menu_);
      ASSERT_EQ(SetSample(control, tag), noErr);
      EXPECT_EQ(GetMenuRetainCount(menu_), retained + 1);
      EXPECT_EQ(GetControlDataSize(control, 0, tag, &size), noErr);
      EXPECT_EQ(size, static_cast<Size>(sizeof(MenuRef)));
      MenuRef out = nullptr;
      EXPECT_EQ(GetControlData(control, 0, tag, sizeof out, &out, nullptr), noErr);
      EXPECT_EQ(out, menu_);
      EXPECT_EQ(GetControlPopupMenuHandle(control), menu_);
      EXPECT_EQ(ViewOf(control).menu, menu_);
      break;
    }
  }
}

struct KindCase {
  const char* name;
  SInt32 id;  // in the main interface file
  ControlKind kind;
  // The loop walks kAllTags only, so an accepted tag outside that list is never tried.
  std::vector<ControlDataTag> accepts;
};

// IDs are those of controls in the "Main" interface file.
const KindCase kKinds[] = {
    {"PushButton", 1, kControlKindPushButton, {kControlContentTag}},
    {"CheckBox", 2, kControlKindCheckBox, {}},
    {"RadioButton", 3, kControlKindRadioButton, {}},
    {"StaticText",
     6,
     kControlKindStaticText,
     {kControlStaticTextTextTag, kControlStaticTextCFStringTag}},
    {"EditText",
     7,
     kControlKindEditText,
     {kControlEditTextTextTag, kControlEditTextCFStringTag, kControlEditTextKeyFilterTag}},
    {"Icon", 8, kControlKindIcon, {kControlContentTag}},
    {"Picture", 9, kControlKindPicture, {kControlContentTag, kControlPictureHandleTag}},
    {"Popup", 10, kControlKindPopupButton, {kControlPopupButtonMenuRefTag}},
    {"GroupBox", 11, kControlKindGroupBox, {}},
    {"Separator", 12, kControlKindSeparator, {}},
};

// Every tag both SetSample and RoundTrip handle.
const ControlDataTag kAllTags[] = {kControlStaticTextTextTag,    kControlStaticTextCFStringTag,
                                   kControlEditTextKeyFilterTag, kControlContentTag,
                                   kControlPictureHandleTag,     kControlPopupButtonMenuRefTag};

// Lets gtest print a case by its name instead of as raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) {
  *os << c.name;
}

class ControlKinds : public ControlDataTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ControlKinds, AcceptRoundTripOrRefuseEachTagAndReleaseWhatTheyHold) {
  const KindCase& c = GetParam();
  // The counts are taken before the window exists. After DisposeWindow they must return to these
  // numbers, which shows the control let go of all it held.
  UInt16 iconOwners = OwnersOf(icon_);
  ItemCount menuRetains = GetMenuRetainCount(menu_);
  WindowRef window = MakeWindow("Main");
  ControlRef control = Control(window, c.id);
  ASSERT_NE(control, nullptr);
  ControlKind kind = 0;
  EXPECT_EQ(GetControlKind(control, &kind), noErr);
  EXPECT_EQ(kind, c.kind);

  for (ControlDataTag tag : kAllTags) {
    SCOPED_TRACE(CodeText(tag));
    // An accepted tag gets the full round trip. Any other tag must be refused with
    // errDataNotSupported by all three calls.
    bool accepted = std::find(c.accepts.begin(), c.accepts.end(), tag) != c.accepts.end();
    if (accepted) {
      RoundTrip(control, tag);
      continue;
    }
    Size size = -1;
    EXPECT_EQ(GetControlDataSize(control, 0, tag, &size), errDataNotSupported);
    EXPECT_EQ(SetSample(control, tag), errDataNotSupported);
    char buffer[32];
    EXPECT_EQ(GetControlData(control, 0, tag, sizeof buffer, buffer, nullptr), errDataNotSupported);
  }
  // An unknown tag is refused too, even with size 0 and null data.
  EXPECT_EQ(SetControlData(control, 0, 'none', 0, nullptr), errDataNotSupported);

  DisposeWindow(window);
  EXPECT_EQ(OwnersOf(icon_), iconOwners);
  EXPECT_EQ(GetMenuRetainCount(menu_), menuRetains);
  // A control of a closed window is refused, not read.
  EXPECT_EQ(SetSample(control, kControlContentTag), errInvalidWindowRef);
  // A control of a closed window reports itself hidden.
  EXPECT_FALSE(IsControlVisible(control));
}

INSTANTIATE_TEST_SUITE_P(EveryKind, ControlKinds, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControlDataTest, IconAndPictureControlsMadeInCodeHoldTheirContent) {
  WindowRef window = MakeWindow("Plain");
  UInt16 owners = OwnersOf(icon_);
  // Rect is top, left, bottom, right, so left is 20 and bottom is 42.
  Rect bounds = {10, 20, 42, 52};
  ControlButtonContentInfo iconContent{};
  iconContent.contentType = kControlContentIconRef;
  iconContent.u.iconRef = icon_;
  ControlRef icon = nullptr;
  ASSERT_EQ(CreateIconControl(window, &bounds, &iconContent, true, &icon), noErr);
  ControlButtonContentInfo pictureContent{};
  pictureContent.contentType = kControlContentPictHandle;
  pictureContent.u.picture = picture_;
  ControlRef picture = nullptr;
  ASSERT_EQ(CreatePictureControl(window, &bounds, &pictureContent, true, &picture), noErr);

  auto view = View(window);
  ASSERT_EQ(view.controls.size(), 2u);
  EXPECT_EQ(view.controls[0].kind, kControlKindIcon);
  EXPECT_EQ(view.controls[0].icon, icon_);
  EXPECT_EQ(view.controls[0].bounds.left, 20);
  EXPECT_EQ(view.controls[0].bounds.bottom, 42);
  EXPECT_EQ(view.controls[1].kind, kControlKindPicture);
  EXPECT_EQ(view.controls[1].picture, kPictureBytes);
  // Only the icon control adds an owner. The picture control holds no icon.
  EXPECT_EQ(OwnersOf(icon_), owners + 1);

  DisposeControl(icon);
  EXPECT_EQ(OwnersOf(icon_), owners);
  EXPECT_EQ(View(window).controls.size(), 1u);
  // A disposed control also leaves the view and has no owner.
  EXPECT_EQ(GetControlOwner(icon), nullptr);
}

// Values stay within minimum and maximum, whichever of the three changes.
struct ValueStep {
  enum Op { value32, value16, minimum, maximum } op;
  SInt32 argument;
  // The value and range expected after the step.
  SInt32 value, min, max;
  SInt16 shortValue;  // as GetControlValue reports it
};

TEST_F(WindowsTest, ValuesClampToMinimumAndMaximum) {
  // In step 1, 20 in -5..10 becomes 10. In step 4, maximum 5 pulls 7 down to 5. In step 6, 0 rises
  // to the minimum 2. In step 8, 70000 holds as 32 bits while GetControlValue reports 32767. In
  // step 9, minimum 80000 lifts the value to 80000.
  const ValueStep steps[] = {
      {ValueStep::value32, 20, 10, -5, 10, 10},
      {ValueStep::value32, -20, -5, -5, 10, -5},
      {ValueStep::value16, 7, 7, -5, 10, 7},
      {ValueStep::maximum, 5, 5, -5, 5, 5},
      {ValueStep::minimum, 2, 5, 2, 5, 5},
      {ValueStep::value16, 0, 2, 2, 5, 2},
      {ValueStep::maximum, 100000, 2, 2, 100000, 2},
      {ValueStep::value32, 70000, 70000, 2, 100000, 32767},
      {ValueStep::minimum, 80000, 80000, 80000, 100000, 32767},
  };
  WindowRef window = MakeWindow("Main");
  ControlRef control = Control(window, 16);
  EXPECT_EQ(GetControl32BitValue(control), 3);  // as the interface file gives
  EXPECT_EQ(GetControl32BitMinimum(control), -5);
  EXPECT_EQ(GetControl32BitMaximum(control), 10);
  int n = 0;
  for (const ValueStep& s : steps) {
    SCOPED_TRACE(++n);
    switch (s.op) {
      case ValueStep::value32:
        SetControl32BitValue(control, s.argument);
        break;
      case ValueStep::value16:
        // Step 3's 7 fits in 16 bits, and the 16-bit setter is clamped the same way.
        SetControlValue(control, static_cast<SInt16>(s.argument));
        break;
      case ValueStep::minimum:
        SetControl32BitMinimum(control, s.argument);
        break;
      case ValueStep::maximum:
        SetControl32BitMaximum(control, s.argument);
        break;
    }
    EXPECT_EQ(GetControl32BitValue(control), s.value);
    EXPECT_EQ(GetControl32BitMinimum(control), s.min);
    EXPECT_EQ(GetControl32BitMaximum(control), s.max);
    EXPECT_EQ(GetControlValue(control), s.shortValue);
    EXPECT_EQ(ViewOf(control).value, s.value);
  }
  // Check boxes default to 0...1.
  EXPECT_EQ(GetControl32BitMaximum(Control(window, 2)), 1);
  SetControl32BitValue(Control(window, 2), 5);
  // The check box's maximum of 1 clamps 5 down to 1.
  EXPECT_EQ(GetControl32BitValue(Control(window, 2)), 1);
}

// Each state change, as the Is… call and the driver's view report it.
struct StateCase {
  const char* name;
  void (*off)(ControlRef);
  void (*on)(ControlRef);
  Boolean (*is)(ControlRef);
  // Points at the matching flag in the driver's view of a control, read with .*.
  bool tb::windows::ControlView::*field;
};

// Captureless lambdas convert to these plain function pointers. The show and hide calls fit them
// directly.
const StateCase kStates[] = {
    {"active", [](ControlRef c) { DeactivateControl(c); }, [](ControlRef c) { ActivateControl(c); },
     IsControlActive, &tb::windows::ControlView::active},
    {"enabled", [](ControlRef c) { DisableControl(c); }, [](ControlRef c) { EnableControl(c); },
     IsControlEnabled, &tb::windows::ControlView::enabled},
    {"visible", HideControl, ShowControl, IsControlVisible, &tb::windows::ControlView::visible},
};

TEST_F(WindowsTest, StatesChangeAndInactiveOrHiddenFieldsLoseTheFocus) {
  WindowRef window = MakeWindow("Main");
  ControlRef field = Control(window, 7);
  for (const StateCase& s : kStates) {
    SCOPED_TRACE(s.name);
    // The field is focused again each round because an earlier round took its focus away.
    ASSERT_EQ(SetKeyboardFocus(window, field, kControlEditTextPart), noErr);
    EXPECT_TRUE(ViewOf(field).focused);
    EXPECT_TRUE(s.is(field));
    s.off(field);
    EXPECT_FALSE(s.is(field));
    EXPECT_FALSE(ViewOf(field).*s.field);
    // Only inactive or hidden fields lose the focus and refuse it; a disabled one is not checked
    // for that.
    if (s.field != &tb::windows::ControlView::enabled) {
      ControlRef focus = field;
      EXPECT_EQ(GetKeyboardFocus(window, &focus), noErr);
      EXPECT_EQ(focus, nullptr);
      EXPECT_EQ(SetKeyboardFocus(window, field, kControlEditTextPart), errDataNotSupported);
    }
    // Turning the state back on before the next round means each round starts from an active,
    // enabled, visible field.
    s.on(field);
    EXPECT_TRUE(s.is(field));
    EXPECT_TRUE(ViewOf(field).*s.field);
  }
  // From the interface file.
  EXPECT_FALSE(IsControlActive(Control(window, 13)));
  EXPECT_FALSE(IsControlEnabled(Control(window, 14)));
  EXPECT_FALSE(IsControlVisible(Control(window, 15)));
  // Only edit fields take the focus.
  EXPECT_EQ(SetKeyboardFocus(window, Control(window, 1), kControlEditTextPart),
            errDataNotSupported);
}

struct IDCase {
  OSType signature;
  SInt32 id;
  OSStatus status;
  UInt32 command;
};

TEST_F(WindowsTest, ControlsFoundBySignatureAndIDCarryTheirCommands) {
  // 'othr' with ID 1 is found apart from 'test' with ID 1. ID 6 has a command of 0. An unknown ID,
  // an unknown signature and -1 are not found.
  const IDCase cases[] = {
      {'test', 1, noErr, 'ok  '},         {'othr', 1, noErr, 'othr'},
      {'test', 2, noErr, 'chk1'},         {'test', 6, noErr, 0},
      {'test', 99, errUnknownControl, 0}, {'nope', 1, errUnknownControl, 0},
      {'test', -1, errUnknownControl, 0},
  };
  WindowRef window = MakeWindow("Main");
  for (const IDCase& c : cases) {
    SCOPED_TRACE(CodeText(c.signature) + ":" + std::to_string(c.id));
    ControlID id = {c.signature, c.id};
    // Preset to a non-null value, so the test sees a failed lookup write nullptr.
    ControlRef control = reinterpret_cast<ControlRef>(1);
    ASSERT_EQ(GetControlByID(window, &id, &control), c.status);
    if (c.status != noErr) {
      EXPECT_EQ(control, nullptr);
      continue;
    }
    ControlID back = {0, 0};
    EXPECT_EQ(GetControlID(control, &back), noErr);
    EXPECT_EQ(back.signature, c.signature);
    EXPECT_EQ(back.id, c.id);
    EXPECT_EQ(GetControlOwner(control), window);
    // Preset to 1, so a control without a command is seen to report 0.
    UInt32 command = 1;
    EXPECT_EQ(GetControlCommandID(control, &command), noErr);
    EXPECT_EQ(command, c.command);
  }
  ControlRef ok = Control(window, 1);
  EXPECT_EQ(SetControlCommandID(ok, 'new!'), noErr);
  UInt32 command = 0;
  EXPECT_EQ(GetControlCommandID(ok, &command), noErr);
  EXPECT_EQ(command, static_cast<UInt32>('new!'));
  EXPECT_EQ(ViewOf(ok).command, static_cast<UInt32>('new!'));

  ControlID id = {'test', 1};
  ControlRef found = nullptr;
  DisposeWindow(window);
  // After disposal, both the stale window and a control of it are refused with
  // errInvalidWindowRef.
  EXPECT_EQ(GetControlByID(window, &id, &found), errInvalidWindowRef);
  EXPECT_EQ(GetControlCommandID(ok, &command), errInvalidWindowRef);
}

// Clicks in order: what each changes in the check box and radio buttons, and the command the
// window hears. Radio buttons of no group (0) stand alone: none turns another off.
struct ClickStep {
  SInt32 id;
  OSStatus status;
  UInt32 command;    // 0: none heard
  SInt32 values[6];  // of controls 2 (check box), 3, 4 (radio group 1), 5 (radio group 2),
                     // 18, 19 (radio buttons of no group)
};

TEST_F(WindowsTest, ClicksToggleExcludeAndSendCommandsToTheWindow) {
  // The check box toggles on each click. Clicking radio 4 turns 3 off in group 1, and clicking it
  // again keeps it on yet still sends 'radB'. Radio 5 sends nothing. Radio 18 turns on without
  // turning 19 off. The push button sends 'ok  ' and changes no values. Inactive, disabled and
  // hidden controls are refused and send nothing.
  const ClickStep steps[] = {
      {2, noErr, 'chk1', {1, 1, 0, 1, 0, 1}},           {2, noErr, 'chk1', {0, 1, 0, 1, 0, 1}},
      {4, noErr, 'radB', {0, 0, 1, 1, 0, 1}},           {4, noErr, 'radB', {0, 0, 1, 1, 0, 1}},
      {3, noErr, 'radA', {0, 1, 0, 1, 0, 1}},           {5, noErr, 0, {0, 1, 0, 1, 0, 1}},
      {18, noErr, 'lone', {0, 1, 0, 1, 1, 1}},          {19, noErr, 0, {0, 1, 0, 1, 1, 1}},
      {4, noErr, 'radB', {0, 0, 1, 1, 1, 1}},           {1, noErr, 'ok  ', {0, 0, 1, 1, 1, 1}},
      {13, errDataNotSupported, 0, {0, 0, 1, 1, 1, 1}},  // inactive
      {14, errDataNotSupported, 0, {0, 0, 1, 1, 1, 1}},  // disabled
      {15, errDataNotSupported, 0, {0, 0, 1, 1, 1, 1}},  // hidden
  };
  WindowRef window = MakeWindow("Main");
  Recorder& heard =
      Listen(GetWindowEventTarget(window), {{kEventClassCommand, kEventCommandProcess}});
  // Replying noErr marks the command as handled by the window.
  heard.replies[{kEventClassCommand, kEventCommandProcess}] = noErr;
  // Listens on the check box alone, so only its clicks are counted.
  Recorder& hits =
      Listen(GetControlEventTarget(Control(window, 2)), {{kEventClassControl, kEventControlHit}});
  for (size_t n = 0; n < std::size(steps); ++n) {
    const ClickStep& s = steps[n];
    SCOPED_TRACE(n);
    // Cleared before each click, so each step sees only its own command.
    heard.heard.clear();
    EXPECT_EQ(tb::windows::ClickControl(Control(window, s.id)), s.status);
    if (s.command) {
      ASSERT_EQ(heard.heard.size(), 1u);
      EXPECT_EQ(heard.heard[0].command.commandID, s.command);
      EXPECT_EQ(heard.heard[0].command.attributes, static_cast<UInt32>(kHICommandFromControl));
    } else {
      EXPECT_TRUE(heard.heard.empty());
    }
    SInt32 ids[] = {2, 3, 4, 5, 18, 19};
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(GetControl32BitValue(Control(window, ids[i])), s.values[i]) << ids[i];
  }
  EXPECT_EQ(hits.heard.size(), 2u);  // the check box heard its two clicks

  // An edit field takes the focus when clicked.
  EXPECT_EQ(tb::windows::ClickControl(Control(window, 7)), noErr);
  ControlRef focus = nullptr;
  EXPECT_EQ(GetKeyboardFocus(window, &focus), noErr);
  EXPECT_EQ(focus, Control(window, 7));
}

// A handler of the command may close the window the click came from.
TEST_F(WindowsTest, ACommandHandlerMayCloseTheWindow) {
  WindowRef window = MakeWindow("Main");
  Recorder& heard =
      Listen(GetWindowEventTarget(window), {{kEventClassCommand, kEventCommandProcess}});
  heard.replies[{kEventClassCommand, kEventCommandProcess}] = noErr;
  // The handler disposes the window as it hears the command.
  heard.then = [&](const Heard&) { DisposeWindow(window); };
  ControlRef ok = Control(window, 1);
  EXPECT_EQ(tb::windows::ClickControl(ok), noErr);
  EXPECT_FALSE(IsValidWindowPtr(window));
  // The click still reports noErr. A later click on the control of the closed window is refused
  // with controlHandleInvalidErr.
  EXPECT_EQ(tb::windows::ClickControl(ok), controlHandleInvalidErr);
}

}  // namespace
}  // namespace wintest
