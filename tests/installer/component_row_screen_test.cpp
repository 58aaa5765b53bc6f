// The component row of the Installer's main window on a real X server: while the plug-in
// cannot be found, its check box, icon and name look unusable, each drawn fainter than when it
// can be installed.
#include <gtest/gtest.h>

#include <GtkDriver.h>
#include <ScreenDriver.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>

#include "tests/installer/installer_fixture.h"
#include "tests/support/screen_fixture.h"

namespace installer_test {
namespace {

// How far a widget's pixels stand out from its background (its commonest colour): the mean of
// each pixel's largest channel difference, as drawn on the screen now.
double Standout(GtkWidget* widget) {
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  GdkPixbuf* shot =
      gdk_pixbuf_get_from_window(gtk_widget_get_window(widget), a.x, a.y, a.width, a.height);
  if (!shot) return 0;
  int width = gdk_pixbuf_get_width(shot), height = gdk_pixbuf_get_height(shot);
  int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
  const guchar* pixels = gdk_pixbuf_get_pixels(shot);
  auto at = [&](int x, int y) {
    const guchar* p = pixels + y * stride + x * channels;
    return std::tuple<int, int, int>(p[0], p[1], p[2]);
  };
  std::map<std::tuple<int, int, int>, int> counts;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) ++counts[at(x, y)];
  auto background = counts.begin()->first;
  for (const auto& [colour, count] : counts)
    if (count > counts[background]) background = colour;
  double sum = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      auto [r, g, b] = at(x, y);
      auto [br, bg, bb] = background;
      sum += std::max({std::abs(r - br), std::abs(g - bg), std::abs(b - bb)});
    }
  }
  g_object_unref(shot);
  return sum / (width * height);
}

TEST_F(InstallerTest, AnInactiveComponentRowLooksInactive) {
  screentest::Screen screen;
  std::string why = screen.Start();
  if (!why.empty()) GTEST_SKIP() << "no screen for GTK: " << why;
  tb::drivers::gtk::Driver driver;
  StartInstaller();
  ASSERT_TRUE(Active());
  tb::drivers::SetScreenDriver(&driver);
  GtkWidget* shown = driver.WindowWidget(gMoveWindow);
  ASSERT_TRUE(screentest::PumpUntil([&] { return shown && gtk_widget_get_mapped(shown); }));
  screentest::PumpUntil([] { return false; }, 0.3);  // drawn
  const std::pair<const char*, ControlRef> row[] = {
      {"check box", gCheck}, {"icon", gIcon}, {"name", gTextField}};
  std::map<std::string, double> active;
  for (const auto& [name, control] : row) active[name] = Standout(driver.ControlWidget(control));

  std::filesystem::remove_all(source());
  TimerProc(nullptr, nullptr);  // the Installer's periodic look for the plug-in
  ASSERT_TRUE(Inactive());
  screentest::PumpUntil([] { return false; }, 0.3);
  screentest::Screenshot("installer-component-inactive.png");
  for (const auto& [name, control] : row) {
    double inactive = Standout(driver.ControlWidget(control));
    EXPECT_LT(inactive, 0.8 * active[name])
        << name << ": " << inactive << " against " << active[name] << " while active";
  }
  tb::drivers::SetScreenDriver(nullptr);
}

}  // namespace
}  // namespace installer_test
