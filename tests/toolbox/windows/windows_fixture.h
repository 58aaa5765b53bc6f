// A temporary bundle holding real interface files, the windows made from them, and recorders
// for the Carbon events the windows send to their handlers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <CFBundle.h>
#include <Controls.h>
#include <HIToolbar.h>
#include <IBCarbonRuntime.h>
#include <IconServices.h>
#include <MacMemory.h>
#include <MacWindows.h>
#include <Menus.h>
#include "tests/support/temp_system_disk.h"
#include "toolbox/cf/string.h"
#include "toolbox/cf/url.h"
#include "toolbox/host/WindowInput.h"
#include "toolbox/host/WindowView.h"

namespace wintest {

namespace fs = std::filesystem;

// The interface file most tests open: one window with a control of every kind, a plain window
// without a close box, and a menu bar.
inline constexpr const char* kMainNib = R"(<?xml version="1.0" encoding="UTF-8"?>
<interface>
  <window name="Main" title="Main Window" left="100" top="80" width="400" height="300"
          attributes="close toolbar standard-handler">
    <control kind="push" signature="test" id="1" left="10" top="12" width="80" height="20"
             title="OK" command="ok  " style="bold italic"/>
    <control kind="checkbox" signature="test" id="2" title="Check" command="chk1"/>
    <control kind="radio" signature="test" id="3" title="A" group="1" value="1" command="radA"/>
    <control kind="radio" signature="test" id="4" title="B" group="1" command="radB"/>
    <control kind="radio" signature="test" id="5" title="C" group="2" value="1"/>
    <control kind="statictext" signature="test" id="6" text="Label"/>
    <control kind="edittext" signature="test" id="7" text="Field"/>
    <control kind="icon" signature="test" id="8" icon-creator="test" icon-type="TICN"/>
    <control kind="picture" signature="test" id="9"/>
    <control kind="popup" signature="test" id="10" title="Pop"/>
    <control kind="groupbox" signature="test" id="11" title="Group"/>
    <control kind="separator" signature="test" id="12"/>
    <control kind="push" signature="test" id="13" title="Inactive" command="inac" active="false"/>
    <control kind="push" signature="test" id="14" title="Disabled" command="disa" enabled="no"/>
    <control kind="push" signature="test" id="15" title="Hidden" command="hidd" visible="0"/>
    <control kind="checkbox" signature="test" id="16" title="Ranged" minimum="-5" maximum="10"
             value="3"/>
    <control kind="icon" signature="test" id="17" icon-creator="test" icon-type="NONE"/>
    <control kind="push" signature="othr" id="1" title="Other" command="othr"/>
    <control kind="radio" signature="test" id="18" title="Lone" command="lone"/>
    <control kind="radio" signature="test" id="19" title="Alone" value="1"/>
  </window>
  <window name="Plain" title="Plain" left="0" top="40" width="100" height="100"/>
  <window name="Second" title="Second" left="20" top="60" width="100" height="100"
          attributes="close"/>
  <menubar name="MainMenu">
    <menu title="File">
      <item title="New" command="new " key="N"/>
      <item separator="true"/>
      <item title="Close" command="clos" key="W" enabled="false"/>
      <item title="Recent">
        <menu title="Recent Items"><item title="First" command="rec1"/></menu>
      </item>
    </menu>
    <menu title="Édition" id="300"><item title="Copy" command="copy" key="C"/></menu>
  </menubar>
</interface>
)";

// A CFString owned by the test.
class Str {
 public:
  // Takes ownership of the CFString made from the UTF-8 text. The destructor releases it once, so
  // copying is deleted. A null result from the conversion is simply never released.
  explicit Str(std::string_view utf8) : ref_(tb::CFStringFromUtf8(utf8)) {}
  ~Str() {
    if (ref_) CFRelease(ref_);
  }
  Str(const Str&) = delete;
  Str& operator=(const Str&) = delete;
  // Lets a Str be passed wherever a CFStringRef is expected. A temporary such as Str(nibName)
  // lives until the end of the full expression, so the string stays valid for the whole call it is
  // passed to.
  operator CFStringRef() const { return ref_; }

 private:
  CFStringRef ref_;
};

// Converts UTF-16 control text to UTF-8 by going through a CFString, so tests can compare it with
// plain string literals. The intermediate CFString is released before returning.
inline std::string Utf8(std::u16string_view text) {
  CFStringRef s = tb::CFStringFromUtf16(text);
  std::string utf8 = tb::Utf8FromCFString(s);
  CFRelease(s);
  return utf8;
}

// A real 16-pixel 'icns' family (one colour, run-length coded, with its mask).
inline std::vector<unsigned char> SmallIconFamily() {
  // Each of the three values adds four bytes, so the 'is32' payload is 12 bytes long.
  std::vector<unsigned char> is32;
  for (unsigned char value : {0x20, 0x40, 0x80})
    is32.insert(is32.end(), {0xFF, value, 0xFB, value});
  // The 's8mk' mask has one byte per pixel of the 16 by 16 icon, so it is 256 bytes.
  std::vector<unsigned char> mask(256, 0xFF);
  std::vector<unsigned char> out;
  tb::test::PutBE32(out, 'icns');
  // The family length counts its own 8-byte header, both element headers and both payloads. Here
  // that is 8 + 8 + 12 + 8 + 256 = 292.
  tb::test::PutBE32(out, 8 + 8 + is32.size() + 8 + mask.size());
  tb::test::PutBE32(out, 'is32');
  // Each element's length also includes its own 8-byte type and length header: 8 + 12 = 20 for
  // 'is32'.
  tb::test::PutBE32(out, 8 + is32.size());
  out.insert(out.end(), is32.begin(), is32.end());
  tb::test::PutBE32(out, 's8mk');
  tb::test::PutBE32(out, 8 + mask.size());
  out.insert(out.end(), mask.begin(), mask.end());
  return out;
}

// Returns a new handle that the caller owns. The copy is skipped when NewHandle fails (the null
// handle is returned) or when there are no bytes.
inline Handle HandleWith(const std::vector<unsigned char>& bytes) {
  Handle h = NewHandle(static_cast<Size>(bytes.size()));
  if (h && !bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

// A failing GetIconRefOwners is recorded as a test failure and the count is reported as 0.
inline UInt16 OwnersOf(IconRef icon) {
  UInt16 owners = 0;
  EXPECT_EQ(GetIconRefOwners(icon, &owners), noErr);
  return owners;
}

// One event a handler heard, with the parameters of its class.
struct Heard {
  // eventClass and kind are filled for every event. The other fields are filled only for the class
  // named beside them and keep their zero defaults otherwise.
  UInt32 eventClass = 0;
  UInt32 kind = 0;
  HICommand command{};     // kEventClassCommand
  MenuRef menu = nullptr;  // kEventClassMenu
  MenuItemIndex item = 0;
  char character = 0;  // kEventClassKeyboard
  UInt32 modifiers = 0;
  WindowRef window = nullptr;  // kEventClassWindow
  bool windowValid = false;    // the window was live while the handler ran
};

// Records what reaches a target and answers as told (eventNotHandledErr unless `replies` says
// otherwise); `then` runs after each event is recorded.
struct Recorder {
  // Every event that reached the handler, in arrival order. Tests clear it between steps to check
  // one step at a time.
  std::vector<Heard> heard;
  // Keyed by (event class, kind). A pair that is absent makes RecordEvent answer
  // eventNotHandledErr, so the event goes on to the next handler or the standard handling.
  std::map<std::pair<UInt32, UInt32>, OSStatus> replies;
  // Called with the freshly recorded event before the reply is chosen. It may dispose windows or
  // read state, so it sees the world as it is while the handler runs.
  std::function<void(const Heard&)> then;

  // Returns copies of the heard events of one class and kind, in the order they arrived.
  std::vector<Heard> Of(UInt32 eventClass, UInt32 kind) const {
    std::vector<Heard> found;
    for (const Heard& h : heard) {
      if (h.eventClass == eventClass && h.kind == kind) found.push_back(h);
    }
    return found;
  }
  // The command IDs of every kEventCommandProcess heard, in order.
  std::vector<UInt32> Commands() const {
    std::vector<UInt32> commands;
    for (const Heard& h : Of(kEventClassCommand, kEventCommandProcess)) {
      commands.push_back(h.command.commandID);
    }
    return commands;
  }
};

// Installed by Listen with the Recorder as userData. The results of GetEventParameter are ignored,
// so a parameter the event lacks leaves the field at its default.
inline OSStatus RecordEvent(EventHandlerCallRef, EventRef event, void* userData) {
  auto* recorder = static_cast<Recorder*>(userData);
  Heard h;
  h.eventClass = GetEventClass(event);
  h.kind = GetEventKind(event);
  switch (h.eventClass) {
    case kEventClassCommand:
      GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof h.command,
                        nullptr, &h.command);
      GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof h.modifiers,
                        nullptr, &h.modifiers);
      break;
    case kEventClassMenu:
      GetEventParameter(event, kEventParamDirectObject, typeMenuRef, nullptr, sizeof h.menu,
                        nullptr, &h.menu);
      GetEventParameter(event, kEventParamMenuItemIndex, typeMenuItemIndex, nullptr, sizeof h.item,
                        nullptr, &h.item);
      break;
    case kEventClassKeyboard:
      // Only the first byte of the Mac character codes is kept.
      GetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, nullptr, 1, nullptr,
                        &h.character);
      GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof h.modifiers,
                        nullptr, &h.modifiers);
      break;
    case kEventClassWindow:
      GetEventParameter(event, kEventParamDirectObject, typeWindowRef, nullptr, sizeof h.window,
                        nullptr, &h.window);
      // Checked while the handler runs, so a kEventWindowClosed handler can show whether the
      // window was still live when it heard the close.
      h.windowValid = IsValidWindowPtr(h.window);
      break;
    default:
      break;
  }
  recorder->heard.push_back(h);
  if (recorder->then) recorder->then(h);
  auto reply = recorder->replies.find({h.eventClass, h.kind});
  // For example, replies[{kEventClassWindow, kEventWindowClose}] = noErr makes the close count as
  // handled. Without an entry, eventNotHandledErr lets the standard handling go on.
  return reply == recorder->replies.end() ? eventNotHandledErr : reply->second;
}

class WindowsTest : public tb::test::TempSystemDisk {
 protected:
  // Lays out root/Test.bundle with Contents/Info.plist and Resources/English.lproj/main.nib.
  // create_directories on the localized folder also creates Contents and Resources above it. The
  // development region names the same English folder the nibs are written to.
  void SetUp() override {
    TempSystemDisk::SetUp();
    bundleDir_ = root() / "Test.bundle";
    fs::create_directories(localized());
    tb::test::WriteText(bundleDir_ / "Contents" / "Info.plist",
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<plist version=\"1.0\"><dict>\n"
                        "<key>CFBundleIdentifier</key><string>com.example.windows</string>\n"
                        "<key>CFBundleDevelopmentRegion</key><string>English</string>\n"
                        "</dict></plist>\n");
    WriteNib("main", kMainNib);
  }

  // The order matters. `then` callbacks are cleared first, because disposing windows below can
  // still deliver events to recorders whose lambdas captured the test's now-destroyed locals. Only
  // application-target handlers are removed explicitly; those on windows and controls are left to
  // the disposal of their windows.
  void TearDown() override {
    // What the test's own lambdas captured is gone; the recorders themselves stay until the end.
    for (Recorder& recorder : recorders_) recorder.then = nullptr;
    for (EventHandlerRef handler : applicationHandlers_) RemoveEventHandler(handler);
    // Disposes every window still listed, hidden ones included.
    for (WindowRef window : tb::windows::WindowList()) DisposeWindow(window);
    if (bundle_) CFRelease(bundle_);
    TempSystemDisk::TearDown();
  }

  // Records what reaches the target (a window's, a control's or the application's) for as long
  // as the test runs.
  Recorder& Listen(EventTargetRef target, std::vector<EventTypeSpec> types) {
    // recorders_ is a deque, so this reference and the userData pointer given to the handler stay
    // valid as later recorders are added.
    Recorder& recorder = recorders_.emplace_back();
    EventHandlerRef handler = nullptr;
    // EXPECT rather than ASSERT, so with a null target the test goes on and the returned recorder
    // simply hears nothing.
    EXPECT_NE(target, nullptr);
    EXPECT_EQ(
        InstallEventHandler(target, RecordEvent, types.size(), types.data(), &recorder, &handler),
        noErr);
    // Only handlers on the application target are kept for removal in TearDown.
    if (handler && target == GetApplicationEventTarget()) applicationHandlers_.push_back(handler);
    return recorder;
  }

  fs::path resources() const { return bundleDir_ / "Contents" / "Resources"; }
  fs::path localized() const { return resources() / "English.lproj"; }

  void WriteNib(const std::string& name, const std::string& text,
                std::optional<fs::path> folder = std::nullopt) {
    // Without a folder, the nib goes into English.lproj, where MakeWindow's bundle lookup is set
    // up to find "main".
    fs::path dir = folder.value_or(localized());
    fs::create_directories(dir);
    tb::test::WriteText(dir / (name + ".nib"), text);
  }

  // The bundle is created on first use and cached until TearDown releases it, so a test can write
  // further nib files before it first asks for a window.
  CFBundleRef bundle() {
    if (!bundle_) {
      CFURLRef url = tb::CFURLFromPath(bundleDir_, true);
      bundle_ = CFBundleCreate(nullptr, url);
      CFRelease(url);
    }
    return bundle_;
  }

  // A window of the interface file, made as a program makes it.
  WindowRef MakeWindow(const char* windowName, const char* nibName = "main") {
    // The nib reference is disposed as soon as the window is made. If opening the nib fails, the
    // failure is recorded and null is returned without trying to create the window.
    IBNibRef nib = nullptr;
    EXPECT_EQ(CreateNibReferenceWithCFBundle(bundle(), Str(nibName), &nib), noErr);
    if (!nib) return nullptr;
    WindowRef window = nullptr;
    EXPECT_EQ(CreateWindowFromNib(nib, Str(windowName), &window), noErr);
    DisposeNibReference(nib);
    return window;
  }

  // The signature matters: kMainNib has id 1 under both 'test' and 'othr'. The id is streamed into
  // the failure message, so a missing control is named.
  static ControlRef Control(WindowRef window, SInt32 id, OSType signature = 'test') {
    ControlID controlID = {signature, id};
    ControlRef control = nullptr;
    EXPECT_EQ(GetControlByID(window, &controlID, &control), noErr) << id;
    return control;
  }

  // A fresh snapshot of the window's state, taken through DescribeWindow on every call.
  static tb::windows::WindowView View(WindowRef window) {
    tb::windows::WindowView view;
    EXPECT_TRUE(tb::windows::DescribeWindow(window, &view));
    return view;
  }

  // Builds the whole view of the control's owner and picks this control by its ref. If the control
  // is not found, it records a failure and returns a default ControlView.
  static tb::windows::ControlView ViewOf(ControlRef control) {
    for (auto& c : View(GetControlOwner(control)).controls) {
      if (c.ref == control) return c;
    }
    ADD_FAILURE() << "control not in its window's view";
    return {};
  }

 private:
  // A deque, not a vector, because handlers hold pointers to these recorders and emplace_back must
  // not move them.
  std::deque<Recorder> recorders_;
  std::vector<EventHandlerRef> applicationHandlers_;
  fs::path bundleDir_;
  // Null until bundle() is first called. Released once in TearDown.
  CFBundleRef bundle_ = nullptr;
};

}  // namespace wintest
