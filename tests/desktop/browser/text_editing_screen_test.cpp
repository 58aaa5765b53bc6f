// Typing into the item-information window's name field on a real X server, as a person does:
// selections, the caret and composed characters are GTK's, every inserted character still goes
// through the field's key filter, and Return, Escape and Ctrl+W keep their meaning for the
// window. What reaches the disk is the name the person sees in the field.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <Controls.h>
#include <GtkDriver.h>
#include <ScreenDriver.h>
#include <WindowView.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "plugin/info/info_window.h"
#include "plugin/prefs/preferences.h"
#include "tests/support/plugin_bundle.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/screen_fixture.h"

namespace {

namespace fs = std::filesystem;

// One person's editing: commands after the field has the focus, and the name on disk.
struct EditCase {
  const char* name;
  std::vector<std::vector<std::string>> steps;  // each a command line (xdotool, setxkbmap)
  const char* expected;                         // the file's name afterwards
};

class TextEditing : public tb::test::PluginFixture, public ::testing::WithParamInterface<EditCase> {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    std::string why = screen_.Start();
    if (!why.empty()) GTEST_SKIP() << "no screen for GTK: " << why;
    tb::drivers::SetScreenDriver(driver_.get());
    tb::test::LoadPluginBundle(installedBundle());
    LoadPreferences();
    work_ = disk() / "Users" / "Shared" / "Work";
    notes_ = MakeFile("Users/Shared/Work/notes.txt", "notes");
    gInfoFromMenu = true;
    ShowInfoWindow(&notes_);
    gInfoFromMenu = false;
    ASSERT_TRUE(gInfoWindowLoaded);
    field_ = driver_->ControlWidget(gInfoControls[0]);
    ASSERT_TRUE(screentest::PumpUntil([&] { return field_ && gtk_widget_get_mapped(field_); }));
    screentest::PumpUntil([] { return false; }, 0.3);  // let the window settle on screen
    int x = 0, y = 0;
    ASSERT_TRUE(screentest::CenterOf(field_, &x, &y));
    screentest::Click(x, y, 1);
    ASSERT_TRUE(screentest::PumpUntil([&] { return gtk_widget_has_focus(field_); }));
  }
  void TearDown() override {
    for (WindowRef window : tb::windows::WindowList()) DisposeWindow(window);
    tb::drivers::SetScreenDriver(nullptr);
    driver_.reset();
    tb::test::ReleasePluginBundle();
    screen_.Stop();
    PluginFixture::TearDown();
  }

  static void Run(const std::vector<std::string>& args) { ASSERT_TRUE(screentest::RunTool(args)); }
  static void Xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    Run(args);
  }

  screentest::Screen screen_;
  std::unique_ptr<tb::drivers::gtk::Driver> driver_ = std::make_unique<tb::drivers::gtk::Driver>();
  fs::path work_;
  FSSpec notes_{};
  GtkWidget* field_ = nullptr;
};

TEST_P(TextEditing, TheFieldShowsWhatReachesTheDisk) {
  for (const auto& step : GetParam().steps) Run(step);
  Xdotool({"key", "Return"});
  fs::path expected = work_ / GetParam().expected;
  EXPECT_TRUE(screentest::PumpUntil([&] { return fs::exists(expected); }))
      << "no " << expected.filename() << "; the field shows \""
      << gtk_entry_get_text(GTK_ENTRY(field_)) << "\"";
  if (GetParam().expected != std::string("notes.txt")) {
    EXPECT_FALSE(fs::exists(work_ / "notes.txt"));
  }
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(field_)), GetParam().expected);
}

const EditCase kEdits[] = {
    {"TripleClickSelectsAllAndTypingReplacesIt",
     {{"xdotool", "sleep", "0.6"},  // the click that focused the field is no part of these
      {"xdotool", "click", "--repeat", "3", "--delay", "40", "1"},
      {"xdotool", "type", "--delay", "30", "renamed.txt"}},
     "renamed.txt"},
    {"CtrlASelectsAll",
     {{"xdotool", "key", "ctrl+a"}, {"xdotool", "type", "--delay", "30", "x.txt"}},
     "x.txt"},
    // With Caps Lock on, the letter comes as "A": still the field's own key, not Command+A.
    {"CtrlASelectsAllWithCapsLockOn",
     {{"xdotool", "key", "Caps_Lock"},
      {"xdotool", "key", "ctrl+a"},
      {"xdotool", "key", "Caps_Lock"},
      {"xdotool", "type", "--delay", "30", "x.txt"}},
     "x.txt"},
    {"HomeMovesWhereKeysLand",
     {{"xdotool", "key", "Home"}, {"xdotool", "type", "--delay", "30", "my "}},
     "my notes.txt"},
    {"LeftMovesWhereKeysLand",
     {{"xdotool", "key", "End"},
      {"xdotool", "key", "Left", "Left", "Left", "Left"},
      {"xdotool", "type", "--delay", "30", "2"}},
     "notes2.txt"},
    {"BackspaceDeletesTheSelection",
     {{"xdotool", "key", "ctrl+a"},
      {"xdotool", "key", "BackSpace"},
      {"xdotool", "type", "--delay", "30", "b.txt"}},
     "b.txt"},
    {"ADeadKeyComposesOneCharacter",
     {{"xdotool", "key", "ctrl+a"},
      {"xdotool", "type", "--delay", "30", "renamed caf"},
      {"setxkbmap", "-layout", "us", "-variant", "intl"},
      {"xdotool", "key", "dead_acute", "e"},
      {"xdotool", "type", "--delay", "30", ".txt"}},
     "renamed café.txt"},
};

INSTANTIATE_TEST_SUITE_P(Edits, TextEditing, ::testing::ValuesIn(kEdits),
                         [](const auto& info) { return std::string(info.param.name); });

// Ctrl+W closes the window from inside the field, and nothing typed is applied.
TEST_F(TextEditing, CtrlWClosesTheWindowFromTheField) {
  Xdotool({"type", "--delay", "30", "zz"});
  Xdotool({"key", "ctrl+w"});
  EXPECT_TRUE(screentest::PumpUntil([] { return !gInfoWindowLoaded; }));
  EXPECT_TRUE(fs::exists(work_ / "notes.txt"));
}

// A pasted line end is not taken for Return: nothing is applied until Return is pressed.
TEST_F(TextEditing, PastedTextGoesInWithoutItsLineEnds) {
  GtkClipboard* clipboard = gtk_widget_get_clipboard(field_, GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_set_text(clipboard, "pasted\n.txt", -1);
  Xdotool({"key", "ctrl+a"});
  Xdotool({"key", "ctrl+v"});
  EXPECT_TRUE(screentest::PumpUntil(
      [&] { return std::string(gtk_entry_get_text(GTK_ENTRY(field_))).starts_with("pasted"); }));
  EXPECT_TRUE(fs::exists(work_ / "notes.txt"));
  Xdotool({"key", "Return"});
  EXPECT_TRUE(screentest::PumpUntil([&] { return !fs::exists(work_ / "notes.txt"); }));
  EXPECT_FALSE(fs::exists(work_ / "notes.txt"));
}

}  // namespace
