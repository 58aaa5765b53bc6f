// The plug-in's pictures, registered from its bundle's resource file.
#include <gtest/gtest.h>

#include <CFURL.h>
#include <HostStrings.h>
#include <IconView.h>
#include <MacErrors.h>
#include "plugin/entry/menu_cycle.h"
#include "plugin/prefs/bundle_icons.h"
#include "tests/support/plugin_bundle.h"
#include "tests/support/plugin_fixture.h"

namespace {

class BundleIcons : public tb::test::PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    tb::test::LoadPluginBundle(installedBundle());
  }
  void TearDown() override {
    tb::test::ReleasePluginBundle();
    PluginFixture::TearDown();
  }
};

// The same 'icns' ID is registered under two types; both IconRefs must hold identical family
// bytes.
TEST_F(BundleIcons, OnePictureRegistersUnderTwoTypes) {
  IconRef recent = nullptr;
  IconRef image = nullptr;
  RegisterBundleIcon(131, 'OfRE', &recent);
  RegisterBundleIcon(131, 'imGR', &image);
  ASSERT_NE(recent, nullptr);
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(IsValidIconRef(recent));
  EXPECT_TRUE(IsValidIconRef(image));
  auto a = tb::icons::FamilyData(recent);
  auto b = tb::icons::FamilyData(image);
  // More than the 8-byte family header, so the comparison covers real image data.
  ASSERT_GT(a.size(), 8u);
  EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end()));
  ReleaseIconRef(recent);
  ReleaseIconRef(image);

  // Controls name the picture by creator and type after the caller has let go.
  for (OSType type : {OSType{'OfRE'}, OSType{'imGR'}}) {
    IconRef found = nullptr;
    EXPECT_TRUE(tb::icons::Lookup(kBundleIconCreator, type, &found));
    EXPECT_NE(found, nullptr);
  }
}

TEST_F(BundleIcons, EveryPictureOfTheBundleRegisters) {
  // Every ID from 121 to 141 except 130, the one the next test expects to be missing.
  for (SInt16 id : {121, 122, 123, 124, 125, 126, 127, 128, 129, 131,
                    132, 133, 134, 135, 136, 137, 138, 139, 140, 141}) {
    IconRef icon = nullptr;
    RegisterBundleIcon(id, 'TEST', &icon);
    ASSERT_NE(icon, nullptr) << id;
    ReleaseIconRef(icon);
  }
}

TEST_F(BundleIcons, MissingPictureGivesNoIconRef) {
  IconRef icon = nullptr;
  // A missing resource yields no IconRef and leaves nothing registered under the type.
  RegisterBundleIcon(130, 'none', &icon);
  EXPECT_EQ(icon, nullptr);
  IconRef found = nullptr;
  EXPECT_FALSE(tb::icons::Lookup(kBundleIconCreator, 'none', &found));
}

}  // namespace
