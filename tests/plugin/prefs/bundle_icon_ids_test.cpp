// Each picture the plug-in shows is the bundle's 'icns' of the right ID: the registered family's
// bytes are compared with the resource itself, not only its creator and type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <CFBundleResources.h>
#include <CFURL.h>
#include <HostStrings.h>
#include <IconView.h>
#include <MacMemory.h>
#include <Resources.h>
#include "plugin/entry/menu_cycle.h"
#include "plugin/info/launcher_menu.h"
#include "plugin/menu/menu_pool.h"
#include "plugin/menu/root_menu.h"
#include "plugin/prefs/bundle_icons.h"
#include "plugin/prefs/preferences.h"
#include "tests/support/plugin_bundle.h"
#include "tests/support/plugin_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

class BundleIconIds : public tb::test::PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    tb::test::LoadPluginBundle(installedBundle());
    ASSERT_NE(gPluginBundle, nullptr);
    // The menu byte is set to its defaults before each test builds a menu.
    gPrefs[kPrefsMenuByte] = kPrefMenuDefaults;
  }
  void TearDown() override {
    tb::test::ReleasePluginBundle();
    PluginFixture::TearDown();
  }

  // The bundle's 'icns' resource of this ID, as stored.
  static Bytes BundleFamily(SInt16 id) {
    // -1 means the bundle's resource map could not be opened.
    SInt16 file = CFBundleOpenBundleResourceMap(gPluginBundle);
    EXPECT_NE(file, -1);
    Bytes out;
    // Get1Resource searches only the current resource file, so the bytes come from the bundle's
    // map alone.
    UseResFile(file);
    if (Handle family = Get1Resource('icns', id)) {
      out.assign(reinterpret_cast<uint8_t*>(*family),
                 reinterpret_cast<uint8_t*>(*family) + GetHandleSize(family));
    }
    // The bytes are copied before the map is closed, since closing it frees its resources.
    CFBundleCloseBundleResourceMap(gPluginBundle, file);
    // An empty result means the bundle has no 'icns' of this ID.
    EXPECT_FALSE(out.empty()) << "no 'icns' " << id;
    return out;
  }
  static Bytes Registered(OSType type) {
    IconRef icon = nullptr;
    // Empty when nothing is registered under kBundleIconCreator and this type, which then fails
    // the comparison.
    if (!tb::icons::Lookup(kBundleIconCreator, type, &icon)) return {};
    auto data = tb::icons::FamilyData(icon);
    return Bytes(data.begin(), data.end());
  }
  static Bytes ItemFamily(MenuRef menu, MenuItemIndex index) {
    UInt8 type = 0;
    Handle handle = nullptr;
    // Empty when the item has no icon.
    if (GetMenuItemIconHandle(menu, index, &type, &handle) != noErr || !handle) return {};
    auto data = tb::icons::FamilyData(reinterpret_cast<IconRef>(handle));
    return Bytes(data.begin(), data.end());
  }
  static std::string Localized(const char* key) {
    CFStringRef k = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
    // The key is also the default value, so a missing key comes back as the key itself.
    CFStringRef text = CFBundleCopyLocalizedString(gPluginBundle, k, k, CFSTR("Localizable"));
    std::string out = tb::Utf8FromCFString(text);
    CFRelease(text);
    CFRelease(k);
    return out;
  }
};

TEST_F(BundleIconIds, RootMenuPicturesAreTheirResources) {
  // The root menu registers the pictures while it is built, so the lookups below come after the
  // build.
  for (MenuRef& m : gMenuPool) CreateNewMenu(0, 0, &m);
  FSSpec folder = MakeFolder("Users/Shared/Docs");
  MakeFile("Users/Shared/Docs/a.txt", "a");
  BuildRootMenu(gMenuPool[kPoolRoot], &Context({folder}));
  // ID 129 backs the preferences picture and 131 the Recent Items picture.
  EXPECT_EQ(Registered(kIconTypePrefs), BundleFamily(129));
  EXPECT_EQ(Registered(kIconTypeRecent), BundleFamily(131));
  for (MenuRef& m : gMenuPool) {
    DisposeMenu(m);
    m = nullptr;
  }
}

// The three application folders share one registered type, so each item's own picture counts.
TEST_F(BundleIconIds, ApplicationFolderPicturesAreTheirResources) {
  MakeFolder("Developer/Applications");
  for (MenuRef& m : gLauncherMenus) CreateNewMenu(0, 0, &m);
  BuildLauncherMenu(&gLauncherMenus[kLauncherPopUp]);
  MenuRef menu = gLauncherMenus[kLauncherPopUp];
  struct Want {
    const char* key;
    SInt16 id;
  };
  // Each item is found by its localized text, then its icon is compared with the 'icns' of the
  // paired ID.
  for (Want want : {Want{"message23", 139}, Want{"message24", 140}, Want{"message25", 141}}) {
    SCOPED_TRACE(want.key);
    std::string text = Localized(want.key);
    bool found = false;
    for (MenuItemIndex i = 1; i <= CountMenuItems(menu); ++i) {
      CFStringRef itemText = nullptr;
      if (CopyMenuItemTextAsCFString(menu, i, &itemText) != noErr || !itemText) continue;
      bool same = tb::Utf8FromCFString(itemText) == text;
      CFRelease(itemText);
      if (!same) continue;
      found = true;
      EXPECT_EQ(ItemFamily(menu, i), BundleFamily(want.id));
    }
    // At least one item must carry the text; every item that does is checked.
    EXPECT_TRUE(found);
  }
  for (MenuRef& m : gLauncherMenus) {
    DisposeMenu(m);
    m = nullptr;
  }
}

}  // namespace
