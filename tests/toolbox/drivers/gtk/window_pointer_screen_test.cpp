// The pointer over a window under the GTK driver on a real X server: a press and a move reach
// the window's handlers as kEventMouseDown and kEventMouseMoved, in the window's content
// coordinates, before the control under the pointer takes the click; and the pointer takes
// the shape the handlers set.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <CarbonEvents.h>
#include <Controls.h>
#include <GtkDriver.h>
#include <IBCarbonRuntime.h>
#include <MacWindows.h>
#include <ScreenDriver.h>
#include <WindowView.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/nib_bundle.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/temp_system_disk.h"

namespace {

// A 300 by 140 window: the edit field at (20, 20), 200 by 24, gives the I-beam region, and the
// check box sits at (20, 80), below it.
constexpr const char* kNib = R"(<?xml version="1.0" encoding="UTF-8"?>
<interface>
  <window name="Main" title="Pointer" left="100" top="100" width="300" height="140">
    <control kind="edittext" signature="test" id="1" left="20" top="20" width="200" height="24"/>
    <control kind="checkbox" signature="test" id="2" left="20" top="80" width="200" height="20"
             title="Check" command="chck"/>
  </window>
</interface>
)";

// One mouse event the window handler recorded, in the order it arrived.
struct Heard {
  UInt32 kind;
  Point where;
  // Lets the test prove that the window heard the press before the check box toggled.
  bool controlValueBefore;  // the check box's value when the window heard it
};

// Globals because the handler is installed with null user data; SetUp fills gCheck and gField, and
// SetUp clears gHeard.
std::vector<Heard> gHeard;
ControlRef gCheck = nullptr;
Rect gField = {};

OSStatus RecordMouse(EventHandlerCallRef, EventRef event, void*) {
  Point where{};
  GetEventParameter(event, kEventParamWindowMouseLocation, typeQDPoint, nullptr, sizeof where,
                    nullptr, &where);
  // Reading the check box value here captures its state before any control handles the click.
  gHeard.push_back({GetEventKind(event), where, GetControlValue(gCheck) != 0});
  if (GetEventKind(event) == kEventMouseMoved) {
    bool inField = where.v >= gField.top && where.v < gField.bottom && where.h >= gField.left &&
                   where.h < gField.right;
    // Moves inside the field's bounds give the I-beam, and any other move gives the arrow.
    SetThemeCursor(inField ? kThemeIBeamCursor : kThemeArrowCursor);
  }
  // Returning eventNotHandledErr lets the event go on, so the check box still receives the click.
  return eventNotHandledErr;
}

// Half-open: the right and bottom edges lie outside the rectangle.
bool Inside(Point p, const Rect& r) {
  return p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right;
}

class GtkWindowPointer : public tb::test::TempSystemDisk {
 protected:
  void SetUp() override {
    TempSystemDisk::SetUp();
    std::string why = screen_.Start();
    if (!why.empty()) GTEST_SKIP() << "no screen for GTK: " << why;
    tb::drivers::SetScreenDriver(driver_.get());
    bundle_ = tb::test::MakeNibBundle(root() / "Pointer.app", "main", kNib);
    ASSERT_NE(bundle_, nullptr);
    ASSERT_EQ(CreateNibReferenceWithCFBundle(bundle_, CFSTR("main"), &nib_), noErr);
    ASSERT_EQ(CreateWindowFromNib(nib_, CFSTR("Main"), &window_), noErr);
    // These IDs match the signature and id attributes the nib gives the two controls.
    ControlID check = {'test', 2}, field = {'test', 1};
    ASSERT_EQ(GetControlByID(window_, &check, &gCheck), noErr);
    ControlRef fieldControl = nullptr;
    ASSERT_EQ(GetControlByID(window_, &field, &fieldControl), noErr);
    // Kept in gField so the handler can test moves against the field's bounds.
    GetControlBounds(fieldControl, &gField);
    field_ = fieldControl;
    const EventTypeSpec mouse[] = {{kEventClassMouse, kEventMouseDown},
                                   {kEventClassMouse, kEventMouseMoved}};
    ASSERT_EQ(InstallEventHandler(GetWindowEventTarget(window_), RecordMouse, 2, mouse, nullptr,
                                  &handler_),
              noErr);
    gHeard.clear();
    ShowWindow(window_);
    GtkWidget* widget = driver_->WindowWidget(window_);
    // Mouse events can only arrive once GTK has mapped the window on the X server.
    ASSERT_TRUE(screentest::PumpUntil([&] { return widget && gtk_widget_get_mapped(widget); }));
    screentest::PumpUntil([] { return false; }, 0.3);  // let the window settle on screen
  }
  // Tears down in reverse order of SetUp, detaching the driver before it is destroyed.
  void TearDown() override {
    if (handler_) RemoveEventHandler(handler_);
    if (window_) DisposeWindow(window_);
    if (nib_) DisposeNibReference(nib_);
    if (bundle_) CFRelease(bundle_);
    tb::drivers::SetScreenDriver(nullptr);
    driver_.reset();
    screen_.Stop();
    TempSystemDisk::TearDown();
  }

  // True if any recorded event of this kind fell inside the rectangle.
  bool Heard(UInt32 kind, const Rect& in) const {
    for (const auto& h : gHeard)
      if (h.kind == kind && Inside(h.where, in)) return true;
    return false;
  }

  screentest::Screen screen_;
  std::unique_ptr<tb::drivers::gtk::Driver> driver_ = std::make_unique<tb::drivers::gtk::Driver>();
  CFBundleRef bundle_ = nullptr;
  IBNibRef nib_ = nullptr;
  WindowRef window_ = nullptr;
  ControlRef field_ = nullptr;
  EventHandlerRef handler_ = nullptr;
};

TEST_F(GtkWindowPointer, MovesAndPressesReachTheWindowInContentCoordinates) {
  int x = 0, y = 0;
  ASSERT_TRUE(screentest::CenterOf(driver_->ControlWidget(field_), &x, &y));
  screentest::MoveTo(x, y);
  // Waits for a move inside the field rather than any move, since moving the pointer can also
  // report points on the way.
  ASSERT_TRUE(screentest::PumpUntil([&] { return Heard(kEventMouseMoved, gField); }));
  EXPECT_EQ(tb::windows::CurrentThemeCursor(), kThemeIBeamCursor);
  GdkWindow* toplevel = gtk_widget_get_window(driver_->WindowWidget(window_));
  ASSERT_NE(gdk_window_get_cursor(toplevel), nullptr);
  // GDK_XTERM is the X cursor shown for the I-beam theme cursor.
  EXPECT_EQ(gdk_cursor_get_cursor_type(gdk_window_get_cursor(toplevel)), GDK_XTERM);

  Rect checkBounds;
  GetControlBounds(gCheck, &checkBounds);
  ASSERT_TRUE(screentest::CenterOf(driver_->ControlWidget(gCheck), &x, &y));
  screentest::Click(x, y, 1);
  // A value of 1 shows the click toggled the check box, which happens only because the handler let
  // the event through.
  ASSERT_TRUE(screentest::PumpUntil([&] { return GetControlValue(gCheck) == 1; }));
  ASSERT_TRUE(Heard(kEventMouseDown, checkBounds));
  // The window heard the press before the check box took it.
  for (const auto& h : gHeard) {
    if (h.kind == kEventMouseDown) {
      // Every press the window heard came while the check box was still 0.
      EXPECT_FALSE(h.controlValueBefore);
    }
  }
  // The check box lies outside the field, so by now the cursor is expected to be the arrow, shown
  // as no cursor set on the toplevel.
  EXPECT_EQ(tb::windows::CurrentThemeCursor(), kThemeArrowCursor);
  EXPECT_EQ(gdk_window_get_cursor(toplevel), nullptr);
}

}  // namespace
