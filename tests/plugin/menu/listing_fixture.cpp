/*
 * Prepares each listing test and reads the menus it produces back as comparable values. SetUp
 * loads the plugin bundle and gives every slot of the shared menu pool a fresh empty menu, then
 * resets gForceAll and the menu preference byte; TearDown disposes of those menus and releases the
 * bundle in reverse order. RowOf turns a menu item into a Row, naming its submenu and icon by
 * comparing handles with the pool's placeholder menu and three known icons. The Separator, Header,
 * Message and File builders give the rows a test expects, and the last two helpers shape the test
 * disk with alias files and invisible flags.
 */
#include "tests/plugin/menu/listing_fixture.h"

#include <gtest/gtest.h>

#include <CFString.h>
#include <CFURL.h>
#include <HostItems.h>
#include <HostStrings.h>
#include <IconServices.h>
#include <IconView.h>
#include <MacErrors.h>
#include "plugin/entry/menu_cycle.h"
#include "plugin/menu/file_item.h"
#include "plugin/menu/menu_pool.h"
#include "plugin/prefs/bundle_icons.h"
#include "plugin/prefs/preferences.h"
#include "tests/support/plugin_bundle.h"

namespace listing {

void PrintTo(const Row& row, std::ostream* os) {
  std::string text;
  // Embedded null bytes are printed as the two characters \0, so a failure message still shows
  // where a NUL falls in the text.
  for (char c : row.text) text += c ? std::string(1, c) : std::string("\\0");
  *os << "{\"" << text << "\" " << (row.enabled ? "enabled" : "disabled") << " style "
      << int{row.style} << " indent " << row.indent << " command " << row.command << " submenu "
      << static_cast<int>(row.submenu) << " icon " << static_cast<int>(row.icon) << "}";
}

void ListingFixture::SetUp() {
  PluginFixture::SetUp();
  tb::test::LoadPluginBundle(installedBundle());
  ASSERT_NE(gPluginBundle, nullptr);
  // Each slot is overwritten with a new menu created with ID 0 and no attributes, so no test sees
  // items left by an earlier one.
  for (MenuRef& m : gMenuPool) CreateNewMenu(0, 0, &m);
  gForceAll = false;
  SetPrefs(kPrefMenuDefaults);
}

void ListingFixture::TearDown() {
  for (MenuRef& m : gMenuPool) {
    DisposeMenu(m);
    // Clearing the slot leaves no disposed menu reference in the pool after the test.
    m = nullptr;
  }
  tb::test::ReleasePluginBundle();
  gForceAll = false;
  PluginFixture::TearDown();
}

void ListingFixture::SetPrefs(UInt8 menuByte, UInt8 styleByte) {
  gPrefs[kPrefsMenuByte] = menuByte;
  gPrefs[kPrefsStyleByte] = styleByte;
}

MenuRef ListingFixture::root() const {
  return gMenuPool[kPoolRoot];
}

std::string ListingFixture::Localized(const char* key) const {
  CFStringRef k = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
  // The key is also passed as the default value, so a missing entry comes back as the key itself,
  // which the check below then reports.
  CFStringRef text = CFBundleCopyLocalizedString(gPluginBundle, k, k, CFSTR("Localizable"));
  std::string out = tb::Utf8FromCFString(text);
  CFRelease(text);
  CFRelease(k);
  // Expected texts come from the bundle's table, not from the key standing in for a text.
  EXPECT_NE(out, key) << "the bundle's strings table lacks " << key;
  return out;
}

Row ListingFixture::RowOf(const tb::test::MenuRow& item) const {
  // A null submenu is none, the pool's placeholder menu is placeholder, and any other menu is
  // other.
  const Submenu submenu = !item.submenu                                 ? Submenu::none
                          : item.submenu == gMenuPool[kPoolPlaceholder] ? Submenu::placeholder
                                                                        : Submenu::other;
  Icon icon = Icon::none;
  if (item.icon) {
    // The three known icons are looked up on every call and matched by reference; an icon that
    // equals none of them counts as a file icon.
    IconRef prefs = nullptr, recent = nullptr, caution = nullptr;
    tb::icons::Lookup(kBundleIconCreator, 'OfPF', &prefs);
    tb::icons::Lookup(kBundleIconCreator, 'OfRE', &recent);
    tb::icons::Lookup(kSystemIconsCreator, kAlertCautionIcon, &caution);
    icon = item.icon == prefs     ? Icon::prefs
           : item.icon == recent  ? Icon::recent
           : item.icon == caution ? Icon::caution
                                  : Icon::file;
  }
  return {item.text, item.enabled, item.style, item.indent, item.command, submenu, icon};
}

Row ListingFixture::RowAt(MenuRef menu, MenuItemIndex index) const {
  return RowOf(tb::test::MenuRowAt(menu, index));
}

std::vector<Row> ListingFixture::Rows(MenuRef menu) const {
  std::vector<Row> rows;
  for (const tb::test::MenuRow& item : tb::test::MenuRowsOf(menu)) rows.push_back(RowOf(item));
  return rows;
}

std::vector<std::string> ListingFixture::Texts(MenuRef menu) const {
  std::vector<std::string> texts;
  for (const Row& row : Rows(menu)) texts.push_back(row.text);
  return texts;
}

Row ListingFixture::Separator() const {
  // A separator is expected as the text "-", disabled, with no style, indent, command, submenu or
  // icon.
  return {"-", false, 0, 0, 0, Submenu::none, Icon::none};
}

Row ListingFixture::Header(const char* key) const {
  return {Localized(key), false, kItemStyleBold, 0, 0, Submenu::none, Icon::none};
}

Row ListingFixture::Message(const char* key, bool headers, bool icons) const {
  // Without headers the message is a plain disabled row; with headers it is enabled, indented one
  // level, and carries the caution icon only when icons are on.
  if (!headers) return {Localized(key), false, 0, 0, 0, Submenu::none, Icon::none};
  return {Localized(key), true, 0, 1, 0, Submenu::none, icons ? Icon::caution : Icon::none};
}

Row ListingFixture::File(const std::string& name, UInt32 indent, Icon icon, Submenu submenu,
                         Style style) const {
  // A file row is always enabled and carries kCommandOpenItem; the indent, icon, submenu and style
  // are supplied by the caller.
  return {name, true, style, indent, kCommandOpenItem, submenu, icon};
}

FSSpec ListingFixture::MakeAlias(const FSSpec& target, const std::string& relative) {
  // The catalog call on the parent folder's spec returns that folder's own directory ID in
  // ioDrDirID, which the alias's spec needs as its parent.
  FSSpec folder = SpecOf((disk() / relative).parent_path());
  CInfoPBRec pb = {};
  pb.dirInfo.ioNamePtr = folder.name;
  pb.dirInfo.ioVRefNum = folder.vRefNum;
  pb.dirInfo.ioDrDirID = folder.parID;
  EXPECT_EQ(PBGetCatInfoSync(&pb), noErr);
  std::string leaf = (disk() / relative).filename().string();
  Str255 name;
  // The leaf name becomes a Pascal string: a length byte first, then the characters.
  name[0] = static_cast<UInt8>(leaf.size());
  std::copy(leaf.begin(), leaf.end(), name + 1);
  FSSpec alias;
  // The result is not checked because the alias does not exist yet; FSMakeFSSpec then reports
  // fnfErr but still fills in the spec.
  FSMakeFSSpec(folder.vRefNum, pb.dirInfo.ioDrDirID, name, &alias);
  EXPECT_EQ(tb::aliases::MakeAliasFile(target, alias), noErr) << relative;
  return alias;
}

void ListingFixture::MakeInvisible(const FSSpec& item) {
  CInfoPBRec pb = {};
  Str63 name;
  // The name is copied into a local buffer because ioNamePtr takes a writable pointer and item is
  // const.
  std::copy(std::begin(item.name), std::end(item.name), name);
  pb.hFileInfo.ioNamePtr = name;
  pb.hFileInfo.ioVRefNum = item.vRefNum;
  pb.hFileInfo.ioDirID = item.parID;
  ASSERT_EQ(PBGetCatInfoSync(&pb), noErr);
  // Files keep the flag in fdFlags, folders in frFlags.
  if (pb.hFileInfo.ioFlAttrib & kioFlAttribDirMask) {
    pb.dirInfo.ioDrUsrWds.frFlags |= kIsInvisible;
  } else {
    pb.hFileInfo.ioFlFndrInfo.fdFlags |= kIsInvisible;
  }
  // PBGetCatInfoSync replaces ioDirID with the item's own ID, so the parent ID must be put back
  // before the set call or it would address the wrong entry.
  pb.hFileInfo.ioDirID = item.parID;
  ASSERT_EQ(PBSetCatInfoSync(&pb), noErr);
}

}  // namespace listing
