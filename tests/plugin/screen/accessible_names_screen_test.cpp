// What a screen reader hears of the plug-in's item-information window drawn by the GTK driver:
// the accessibility tree (ATK, which GTK hands to AT-SPI) names each field by its label, each
// icon-only button and each toolbar item by its title.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <GtkDriver.h>
#include <ScreenDriver.h>
#include <WindowView.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "plugin/info/info_window.h"
#include "plugin/prefs/preferences.h"
#include "tests/plugin/screen/plugin_on_screen.h"
#include "tests/support/plugin_bundle.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/screen_fixture.h"

namespace {

using ::testing::IsSupersetOf;

struct Heard {
  std::string role;
  std::string name;
  bool operator==(const Heard&) const = default;
};

void PrintTo(const Heard& heard, std::ostream* os) {
  *os << heard.role << " \"" << heard.name << "\"";
}

// Every object of the tree below `object`, with its role and name.
void Walk(AtkObject* object, std::vector<Heard>* heard) {
  const gchar* name = atk_object_get_name(object);
  heard->push_back({atk_role_get_name(atk_object_get_role(object)), name ? name : ""});
  for (int i = 0; i < atk_object_get_n_accessible_children(object); ++i) {
    AtkObject* child = atk_object_ref_accessible_child(object, i);
    if (!child) continue;
    Walk(child, heard);
    g_object_unref(child);
  }
}

class InfoWindowAccessibility : public tb::test::PluginOnScreen {};

TEST_F(InfoWindowAccessibility, NamesFieldsByTheirLabelsAndIconButtonsAndToolsByTitle) {
  FSSpec item = MakeFile("Users/Shared/notes.txt", "notes");
  ShowInfoWindow(&item);
  GtkWidget* window = driver_->WindowWidget(gInfoWindow);
  ASSERT_TRUE(screentest::PumpUntil([&] { return window && gtk_widget_get_mapped(window); }));
  std::vector<Heard> heard;
  Walk(gtk_widget_get_accessible(window), &heard);
  const Heard text = {"text", ""}, button = {"push button", ""};
  auto named = [](Heard role, const char* name) { return Heard{role.role, name}; };
  EXPECT_THAT(heard, IsSupersetOf({
                         named(text, "Name"),
                         named(text, "Type"),
                         named(text, "Creator"),
                         named(button, "OK"),
                         named(button, "Cancel"),
                         named(button, "Open with"),
                         named(button, "Open"),
                         named(button, "Reveal"),
                         named(button, "Remove Fork"),
                         named(button, "Delete"),
                         named(button, "Home Page"),
                     }));
  // Each of the three fields has its OK and its Cancel.
  EXPECT_EQ(std::count(heard.begin(), heard.end(), named(button, "OK")), 3);
  EXPECT_EQ(std::count(heard.begin(), heard.end(), named(button, "Cancel")), 3);
  // Nothing a person can type into or press goes unnamed.
  EXPECT_EQ(std::count(heard.begin(), heard.end(), text), 0);
  EXPECT_EQ(std::count(heard.begin(), heard.end(), button), 0);
}

}  // namespace
