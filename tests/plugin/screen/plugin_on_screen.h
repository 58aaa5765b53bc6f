// The installed plug-in with its windows drawn by the GTK driver on a screen of the test's own.
#pragma once

#include <GtkDriver.h>
#include <MacWindows.h>
#include <ScreenDriver.h>
#include <WindowView.h>

#include <memory>
#include <string>

#include "plugin/prefs/preferences.h"
#include "tests/support/plugin_bundle.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/screen_fixture.h"

namespace tb::test {

// Puts the plug-in on a screen of the test's own. It starts the screen, loads the bundle and
// preferences, then routes windows through the GTK driver. The test is skipped when no screen
// starts.
class PluginOnScreen : public PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    std::string why = screen_.Start();
    if (!why.empty()) GTEST_SKIP() << "no screen for GTK: " << why;
    LoadPluginBundle(installedBundle());
    LoadPreferences();
    tb::drivers::SetScreenDriver(driver_.get());
  }
  // Undoes SetUp in reverse. The driver is unset before it is destroyed, so nothing is left
  // pointing at a freed driver.
  void TearDown() override {
    for (WindowRef window : tb::windows::WindowList()) DisposeWindow(window);
    tb::drivers::SetScreenDriver(nullptr);
    driver_.reset();
    ReleasePluginBundle();
    screen_.Stop();
    PluginFixture::TearDown();
  }

  screentest::Screen screen_;
  // The driver exists from construction, before SetUp hands it out.
  std::unique_ptr<tb::drivers::gtk::Driver> driver_ = std::make_unique<tb::drivers::gtk::Driver>();
};

}  // namespace tb::test
