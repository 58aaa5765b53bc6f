// The GTK driver and the script driver say the same of one state: the plug-in's submenu for a
// small folder tree, read row by row from the GTK widgets and from the script's lines, and the
// item-information window, control by control. Both are also held to the toolbox's own rows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <GtkDriver.h>
#include <HostItems.h>
#include <HostProcesses.h>
#include <MacErrors.h>
#include <Menus.h>
#include <PascalStrings.h>
#include <ScreenDriver.h>
#include <WindowView.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/cmm/menu_tracking.h"
#include "desktop/cmm/plugin_host.h"
#include "desktop/script/script_session.h"
#include "tests/support/menu_rows.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/screen_menus.h"

namespace {

namespace fs = std::filesystem;
using tb::test::ShownRow;
using ::testing::ElementsAreArray;

// A control as a window shows it: its kind ("image" for icons and pictures alike, which GTK
// draws the same), its words (without NUL characters, which GTK cannot show), its value where a
// person sees one (check boxes and radio buttons), and whether it can be used and is there. A
// pop-up button's words are not compared: GTK shows the chosen item, the script the title.
struct ControlRow {
  std::string kind;
  std::string label;
  int value = -1;
  bool enabled = true;
  bool visible = true;
  bool operator==(const ControlRow&) const = default;
};

void PrintTo(const ControlRow& row, std::ostream* os) {
  *os << row.kind << " \"" << row.label << "\" value " << row.value
      << (row.enabled ? "" : " disabled") << (row.visible ? "" : " hidden");
}

bool ValueShown(const std::string& kind) {
  return kind == "checkbox" || kind == "radio";
}

// The text a quoted word of the script's output stands for: its escapes undone.
std::string Unescaped(const std::string& quoted) {
  std::string out;
  for (size_t i = 0; i < quoted.size(); ++i) {
    if (quoted[i] != '\\' || i + 1 == quoted.size()) {
      out += quoted[i];
      continue;
    }
    switch (char c = quoted[++i]) {
      case '0':
        out += '\0';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case 'x':
        out += static_cast<char>(std::stoi(quoted.substr(i + 1, 2), nullptr, 16));
        i += 2;
        break;
      default:  // a backslash or a quote
        out += c;
    }
  }
  return out;
}

// The controls of the script's `show` lines.
std::vector<ControlRow> ScriptControls(const std::string& shown) {
  static const std::regex line(
      R"re(^  \S+ (\S+) "((?:[^"\\]|\\.)*)": value (-?\d+), (active|inactive), )re"
      R"re((enabled|disabled), (visible|hidden))re");
  std::vector<ControlRow> rows;
  std::istringstream in(shown);
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    if (text == "toolbar: none" || text.starts_with("toolbar:")) break;
    if (!std::regex_search(text, m, line)) continue;
    ControlRow row;
    row.kind = m[1] == "icon" || m[1] == "picture" ? "image" : m[1].str();
    row.label = Unescaped(m[2].str());
    std::erase(row.label, '\0');  // GTK shows text without its NUL characters
    if (ValueShown(row.kind)) row.value = std::stoi(m[3]);
    if (row.kind == "popup") row.label.clear();
    row.enabled = m[4] == "active" && m[5] == "enabled";
    row.visible = m[6] == "visible";
    rows.push_back(row);
  }
  return rows;
}

// A control as its GTK widget shows it.
ControlRow GtkControl(GtkWidget* w) {
  ControlRow row;
  auto label = [](const char* text) { return std::string(text ? text : ""); };
  if (GTK_IS_RADIO_BUTTON(w) || GTK_IS_CHECK_BUTTON(w)) {
    row.kind = GTK_IS_RADIO_BUTTON(w) ? "radio" : "checkbox";
    row.label = label(gtk_button_get_label(GTK_BUTTON(w)));
    row.value = gtk_toggle_button_get_inconsistent(GTK_TOGGLE_BUTTON(w)) ? 2
                : gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w))     ? 1
                                                                         : 0;
  } else if (GTK_IS_BUTTON(w)) {
    row.label = label(gtk_button_get_label(GTK_BUTTON(w)));
    // A button drawn as its icon alone says its title to assistive technologies.
    if (row.label.empty()) row.label = label(atk_object_get_name(gtk_widget_get_accessible(w)));
    bool popup = row.label.ends_with("\u25BE");  // the pop-up button's arrow
    row.kind = popup ? "popup" : "push";
    if (popup) row.label.clear();
  } else if (GTK_IS_ENTRY(w)) {
    row.kind = "edittext";
    row.label = label(gtk_entry_get_text(GTK_ENTRY(w)));
  } else if (GTK_IS_LABEL(w)) {
    row.kind = "statictext";
    row.label = label(gtk_label_get_text(GTK_LABEL(w)));
  } else if (GTK_IS_IMAGE(w)) {
    row.kind = "image";
  } else if (GTK_IS_FRAME(w)) {
    row.kind = "groupbox";
    row.label = label(gtk_frame_get_label(GTK_FRAME(w)));
  } else if (GTK_IS_SEPARATOR(w)) {
    row.kind = "separator";
  } else {
    row.kind = "control";
  }
  row.enabled = gtk_widget_get_sensitive(w);
  row.visible = gtk_widget_get_visible(w);
  return row;
}

// What follows the line that starts with `marker` in the script's output.
std::string After(const std::string& output, const std::string& marker) {
  size_t at = output.find(marker);
  return at == std::string::npos ? "" : output.substr(at);
}

class DriversAgree : public tb::test::PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    std::string why = screen_.Start();
    if (!why.empty()) GTEST_SKIP() << "no screen for GTK: " << why;
    ASSERT_EQ(tb::processes::RegisterCurrentProcess('FNDR', 'MACS', "Finder", {}, 0), noErr);
    host_.LoadPlugins();
    ASSERT_EQ(host_.plugins().size(), 1u);
    tree_ = disk() / "Users" / "Shared" / "Tree";
    MakeFile("Users/Shared/Tree/Docs/inside.txt", "inside");
    FSSpec notes = MakeFile("Users/Shared/Tree/notes.txt", "notes");
    FSSpec alias;
    FSMakeFSSpec(notes.vRefNum, notes.parID, tb::PStr("notes alias"), &alias);
    ASSERT_EQ(tb::aliases::MakeAliasFile(notes, alias), noErr);  // italic, as preferences say
  }
  void TearDown() override {
    tb::drivers::SetScreenDriver(nullptr);
    driver_.reset();
    screen_.Stop();
    PluginFixture::TearDown();
  }

  // The desktop's script mode, as `vantorel-desktop --script` plays it with these plug-ins.
  std::string Play(const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out;
    desktop::script::RunScript(in, out, host_, {});
    return out.str();
  }

  // The number of the row with this text in the script's printed menu, or 0.
  static int IndexOf(const std::vector<ShownRow>& rows, const std::string& text) {
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].text == text) return static_cast<int>(i + 1);
    return 0;
  }

  std::string Click() const { return "click \"" + tree_.string() + "\"\n"; }

  screentest::Screen screen_;
  std::unique_ptr<tb::drivers::gtk::Driver> driver_ = std::make_unique<tb::drivers::gtk::Driver>();
  desktop::cmm::ContextualMenuHost host_;
  fs::path tree_;
};

TEST_F(DriversAgree, OnThePluginsSubmenuRowByRow) {
  std::string top = Play(Click());
  int plugin = IndexOf(tb::test::ShownRowsOfScript(After(top, "menu:"), 1), "Vantorel");
  ASSERT_GT(plugin, 0) << top;
  std::string pointed = Play(Click() + "point " + std::to_string(plugin) + "\n");
  std::vector<ShownRow> script = tb::test::ShownRowsOfScript(After(pointed, "submenu of"), 1);
  ASSERT_GT(IndexOf(script, "Docs"), 0) << pointed;

  tb::drivers::SetScreenDriver(driver_.get());
  desktop::cmm::MenuTracking tracking(host_);
  MenuRef root = tracking.Open({SpecOf(tree_)}, 0);
  GtkWidget* rootMenu = driver_->MenuWidget(root);
  ASSERT_TRUE(screentest::PumpUntil([&] { return rootMenu && gtk_widget_get_mapped(rootMenu); }));
  GtkWidget* item = screentest::ItemNamed(rootMenu, "Vantorel");
  int x = 0, y = 0;
  ASSERT_TRUE(screentest::CenterOf(item, &x, &y));
  screentest::MoveTo(x, y);
  GtkWidget* submenu = nullptr;
  ASSERT_TRUE(screentest::PumpUntil([&] {
    submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item));
    return screentest::ItemNamed(submenu, "Docs") && gtk_widget_get_mapped(submenu);
  }));
  std::vector<ShownRow> gtk = screentest::ShownRowsOf(submenu);
  MenuRef pluginMenu = nullptr;
  GetMenuItemHierarchicalMenu(root, static_cast<MenuItemIndex>(plugin), &pluginMenu);
  std::vector<ShownRow> toolbox = tb::test::ShownRowsOf(tb::test::MenuRowsOf(pluginMenu));
  tracking.Close();

  EXPECT_THAT(gtk, ElementsAreArray(script));
  EXPECT_THAT(toolbox, ElementsAreArray(script));
  // The tree's rows say something worth comparing.
  auto has = [&](auto pred) { return std::any_of(script.begin(), script.end(), pred); };
  EXPECT_TRUE(has([](const ShownRow& r) { return r.style & bold; }));
  EXPECT_TRUE(has([](const ShownRow& r) { return r.style & italic; }));
  EXPECT_TRUE(has([](const ShownRow& r) { return r.separator; }));
  EXPECT_TRUE(has([](const ShownRow& r) { return !r.enabled; }));
  EXPECT_TRUE(has([](const ShownRow& r) { return r.submenu; }));
  EXPECT_TRUE(has([](const ShownRow& r) { return r.icon; }));
}

TEST_F(DriversAgree, OnTheItemInformationWindowControlByControl) {
  std::string pointed = Play(Click() + "point 1\n");
  int notes = IndexOf(tb::test::ShownRowsOfScript(After(pointed, "submenu of"), 1), "notes.txt");
  ASSERT_GT(notes, 0) << pointed;
  // Command-choosing a file opens its information window, which stays open after the script.
  std::string shown = Play("keys cmd\n" + Click() + "choose 1 " + std::to_string(notes) +
                           "\nkeys none\nshow \"Item Information\"\n");
  std::vector<ControlRow> script = ScriptControls(After(shown, "controls:"));
  ASSERT_GT(script.size(), 10u) << shown;

  WindowRef window = nullptr;
  for (WindowRef w : tb::windows::WindowList()) {
    tb::windows::WindowView view;
    if (tb::windows::DescribeWindow(w, &view) && view.visible && view.name == "OptionWindow")
      window = w;
  }
  ASSERT_NE(window, nullptr);
  tb::drivers::SetScreenDriver(driver_.get());  // draws the windows already open
  ASSERT_TRUE(screentest::PumpUntil([&] {
    GtkWidget* shown = driver_->WindowWidget(window);
    return shown && gtk_widget_get_mapped(shown);
  }));
  tb::windows::WindowView view;
  ASSERT_TRUE(tb::windows::DescribeWindow(window, &view));
  std::vector<ControlRow> gtk;
  for (const auto& control : view.controls) {
    GtkWidget* widget = driver_->ControlWidget(control.ref);
    ASSERT_NE(widget, nullptr);
    gtk.push_back(GtkControl(widget));
  }
  EXPECT_THAT(gtk, ElementsAreArray(script));
}

}  // namespace
