// The Installer's six windows drawn by the GTK driver on a real X server, as the Installer makes
// and fills them: every control shows whole, inside its window and apart from the others at
// GTK's natural sizes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <GtkDriver.h>
#include <ScreenDriver.h>
#include <WindowView.h>

#include <string>

#include "tests/installer/installer_fixture.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/widget_layout.h"

namespace installer_test {
namespace {

struct ShownWindow {
  const char* name;
  WindowRef* window;
};

void PrintTo(const ShownWindow& shown, std::ostream* os) {
  *os << shown.name;
}

const ShownWindow kWindows[] = {
    {"MoveWindow", &gMoveWindow},     {"AboutBox", &gAboutWindow},
    {"FinishWindow", &gFinishWindow}, {"AlertWindow", &gAlertWindow},
    {"UninstallWin", &gUninstallWin}, {"UninstallWarn", &gUninstallWarn},
};

class InstallerWindowLayout : public InstallerTest,
                              public ::testing::WithParamInterface<ShownWindow> {};

TEST_P(InstallerWindowLayout, ShowsEveryControlWholeAndApart) {
  screentest::Screen screen;
  std::string why = screen.Start();
  if (!why.empty()) GTEST_SKIP() << "no screen for GTK: " << why;
  tb::drivers::gtk::Driver driver;
  StartInstaller();
  tb::drivers::SetScreenDriver(&driver);
  WindowRef window = *GetParam().window;
  ASSERT_NE(window, nullptr);
  ShowWindow(window);
  GtkWidget* shown = driver.WindowWidget(window);
  ASSERT_TRUE(screentest::PumpUntil([&] { return shown && gtk_widget_get_mapped(shown); }));
  screentest::PumpUntil([] { return false; }, 0.3);  // let it settle at its size
  screentest::Screenshot(std::string("installer-") + GetParam().name + ".png");
  tb::windows::WindowView view;
  ASSERT_TRUE(tb::windows::DescribeWindow(window, &view));
  EXPECT_THAT(screentest::LayoutFaults(driver, view), ::testing::IsEmpty());
  tb::drivers::SetScreenDriver(nullptr);
}

INSTANTIATE_TEST_SUITE_P(AllWindows, InstallerWindowLayout, ::testing::ValuesIn(kWindows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace installer_test
