// The menu event dispatcher, driven by the menu-tracking events a host sends during one menu
// cycle: submenus filled when pointed at, file items opened through the Finder and recorded.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include <CFString.h>
#include <CFURL.h>
#include <DriverInput.h>
#include <HostItems.h>
#include <HostStrings.h>
#include <MacErrors.h>
#include <MacWindows.h>
#include <MenuView.h>
#include <PascalStrings.h>
#include <WindowView.h>
#include "plugin/entry/menu_cycle.h"
#include "plugin/entry/plugin_instance.h"
#include "plugin/info/info_window.h"
#include "plugin/menu/file_item.h"
#include "plugin/menu/menu_pool.h"
#include "plugin/prefs/preferences.h"
#include "plugin/prefs/prefs_window.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/recording_finder.h"

namespace {

namespace fs = std::filesystem;
using tb::menus::SendCommandProcess;
using tb::menus::SendTargetItem;
using tb::test::RecordingFinder;
using ::testing::ElementsAre;

// The root's Recent Items entry carries a trailing NUL (12 letters plus 1 gives 13), so a file
// named plain "Recent Items" does not match it.
const std::string kRecentText("Recent Items\0", 13);
// The lone line a Recent Items submenu shows when nothing has been recorded.
const std::string kNothing = "Nothing to show";

std::string TextOf(MenuRef menu, MenuItemIndex index) {
  CFStringRef text = nullptr;
  CopyMenuItemTextAsCFString(menu, index, &text);
  std::string out = tb::Utf8FromCFString(text);
  if (text) CFRelease(text);
  return out;
}

// Item texts in menu order, from index 1 up to CountMenuItems.
std::vector<std::string> Texts(MenuRef menu) {
  std::vector<std::string> texts;
  for (MenuItemIndex i = 1; i <= CountMenuItems(menu); ++i) texts.push_back(TextOf(menu, i));
  return texts;
}

// The index of the item with this text; 0 when there is none.
MenuItemIndex Find(MenuRef menu, const std::string& text) {
  // The first match wins; a later item with the same text is never returned.
  for (MenuItemIndex i = 1; i <= CountMenuItems(menu); ++i) {
    if (TextOf(menu, i) == text) return i;
  }
  return 0;
}

// submenu starts at nullptr and the call's result is ignored, so nullptr comes back whenever the
// call sets nothing.
MenuRef SubmenuOf(MenuRef menu, MenuItemIndex index) {
  MenuRef submenu = nullptr;
  GetMenuItemHierarchicalMenu(menu, index, &submenu);
  return submenu;
}

// Each test gets a folder Work holding notes.txt and a subfolder Sub with deep.txt, so the root
// submenu lists both and Sub lists one file.
class MenuDispatch : public tb::test::PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    CFURLRef url = tb::CFURLFromPath(installedBundle(), true);
    bundle_ = CFBundleCreate(nullptr, url);
    CFRelease(url);
    instance_ = AbstractCMPluginFactory(nullptr, kContextualMenuTypeID);
    folder_ = MakeFolder("Users/Shared/Work");
    MakeFolder("Users/Shared/Work/Sub");
    MakeFile("Users/Shared/Work/Sub/deep.txt");
    notes_ = MakeFile("Users/Shared/Work/notes.txt", "notes");
  }
  void TearDown() override {
    RecordingFinder::Dispose(events_);
    finder_.Stop();
    PostMenuCleanup(instance_);
    DisposeSavedContext();
    // host_ is only made by OpenCycle, so tests that never open a cycle leave it null.
    if (host_) DisposeMenu(host_);
    AEDisposeDesc(&pairs_);
    Release(instance_);
    CFRelease(bundle_);
    PluginFixture::TearDown();
  }

  // ExamineContext for the folder, then the host's menu: its own item, then the plug-in's.
  void OpenCycle() {
    AECreateList(nullptr, 0, false, &pairs_);
    ASSERT_EQ(ExamineContext(instance_, &Context({folder_}), &pairs_), noErr);
    ASSERT_NE(gMenuHandlerRef, nullptr);
    CreateNewMenu(0, 0, &host_);
    AppendMenuItemTextWithCFString(host_, CFSTR("Host Command"), 0, 'hOST', nullptr);
    AppendMenuItemText(host_, gPluginTitle);
    // 2 because the plug-in's title goes in after the host's own item.
    pluginItem_ = 2;
  }
  // Points at the plug-in's item and returns the root submenu.
  MenuRef PointAtPlugin() {
    // Even while filling and attaching the submenu, the handler answers eventNotHandledErr and
    // leaves the event to the host.
    EXPECT_EQ(SendTargetItem(host_, pluginItem_), eventNotHandledErr);
    return SubmenuOf(host_, pluginItem_);
  }
  // The pool menu `k` holding one file item for `item`; returns its index.
  MenuItemIndex PutItem(int k, const FSSpec& item, bool offerSubmenu, bool viaAlias = false) {
    // The next free index, so the item lands after anything already in that pool menu.
    auto index = static_cast<MenuItemIndex>(CountMenuItems(gMenuPool[k]) + 1);
    EXPECT_TRUE(AppendFileItem(gMenuPool[k], index, &item, offerSubmenu, viaAlias));
    return index;
  }
  // A choice the plug-in handles resets the saved context to typeNull; until then it stays the
  // list kept by ExamineContext.
  bool ContextKept() { return gSavedContext.descriptorType == typeAEList; }

  CFBundleRef bundle_ = nullptr;
  void* instance_ = nullptr;
  FSSpec folder_{}, notes_{};
  // Starts as typeNull so TearDown's AEDisposeDesc has a valid descriptor even when OpenCycle
  // never ran.
  AEDescList pairs_{typeNull, nullptr};
  MenuRef host_ = nullptr;
  MenuItemIndex pluginItem_ = 0;
  RecordingFinder finder_;
  std::vector<AppleEvent> events_;
};

TEST_F(MenuDispatch, ThePluginsItemGetsTheRootSubmenuEveryTime) {
  OpenCycle();
  EXPECT_EQ(SubmenuOf(host_, pluginItem_), nullptr);
  MenuRef root = PointAtPlugin();
  ASSERT_EQ(root, gMenuPool[kPoolRoot]);
  std::vector<std::string> first = Texts(root);
  EXPECT_NE(Find(root, kRecentText), 0);
  EXPECT_NE(Find(root, "Sub"), 0);
  EXPECT_NE(Find(root, "notes.txt"), 0);

  // Again in the same cycle: rebuilt, not appended to; a new entry shows.
  MakeFile("Users/Shared/Work/later.txt");
  EXPECT_EQ(PointAtPlugin(), gMenuPool[kPoolRoot]);
  std::vector<std::string> second = Texts(root);
  EXPECT_EQ(second.size(), first.size() + 1);
  EXPECT_NE(Find(root, "later.txt"), 0);

  // The host's own item is left alone.
  EXPECT_EQ(SendTargetItem(host_, 1), eventNotHandledErr);
  EXPECT_EQ(SubmenuOf(host_, 1), nullptr);
}

TEST_F(MenuDispatch, RecentItemsAndFolderItemsOfTheRootFillPoolMenuTwo) {
  OpenCycle();
  MenuRef root = PointAtPlugin();
  MenuItemIndex recent = Find(root, kRecentText);
  ASSERT_NE(recent, 0);
  // Before it is pointed at, Recent Items hangs the shared placeholder menu; pointing swaps in
  // pool menu 2, which with no recents holds only the "Nothing to show" line.
  EXPECT_EQ(SubmenuOf(root, recent), gMenuPool[kPoolPlaceholder]);
  EXPECT_EQ(SendTargetItem(root, recent), eventNotHandledErr);
  EXPECT_EQ(SubmenuOf(root, recent), gMenuPool[2]);
  EXPECT_THAT(Texts(gMenuPool[2]), ElementsAre(kNothing));

  MenuItemIndex sub = Find(root, "Sub");
  ASSERT_NE(sub, 0);
  // Sub is listed into the same pool menu 2, replacing the recent list, since both hang from the
  // root.
  EXPECT_EQ(SendTargetItem(root, sub), eventNotHandledErr);
  EXPECT_EQ(SubmenuOf(root, sub), gMenuPool[2]);
  EXPECT_THAT(Texts(gMenuPool[2]), ElementsAre("deep.txt"));
}

TEST_F(MenuDispatch, AFolderItemOfPoolMenuKListsIntoTheNext) {
  OpenCycle();
  FSSpec sub = SpecOf(disk() / "Users/Shared/Work/Sub");
  // A folder item in pool menu k is listed into menu k+1, for each of k = 1, 3 and 24.
  for (int k : {1, 3, 24}) {
    MenuItemIndex index = PutItem(k, sub, true);
    EXPECT_EQ(SendTargetItem(gMenuPool[k], index), eventNotHandledErr);
    EXPECT_EQ(SubmenuOf(gMenuPool[k], index), gMenuPool[k + 1]) << k;
    EXPECT_THAT(Texts(gMenuPool[k + 1]), ElementsAre("deep.txt")) << k;
  }
}

TEST_F(MenuDispatch, TheDeepestPoolMenuKeepsItsPlaceholder) {
  OpenCycle();
  FSSpec sub = SpecOf(disk() / "Users/Shared/Work/Sub");
  // kPoolDeepest has no next menu to list into, so its folder item keeps the placeholder and no
  // pool menu but this one gains items.
  MenuItemIndex index = PutItem(kPoolDeepest, sub, true);
  EXPECT_EQ(SendTargetItem(gMenuPool[kPoolDeepest], index), eventNotHandledErr);
  EXPECT_EQ(SubmenuOf(gMenuPool[kPoolDeepest], index), gMenuPool[kPoolPlaceholder]);
  for (MenuRef m : gMenuPool) {
    if (m != gMenuPool[kPoolDeepest]) {
      EXPECT_EQ(CountMenuItems(m), 0);
    }
  }
}

TEST_F(MenuDispatch, ItemsThatOpenNoSubmenuBuildNothing) {
  OpenCycle();
  FSSpec sub = SpecOf(disk() / "Users/Shared/Work/Sub");
  MenuItemIndex file = PutItem(3, notes_, false);
  // With kPrefFolderSubmenus cleared, AppendFileItem appends the folder with no submenu; the bit
  // is restored at once so only this item is affected.
  gPrefs[kPrefsMenuByte] &= static_cast<UInt8>(~kPrefFolderSubmenus);
  MenuItemIndex plainFolder = PutItem(3, sub, true);  // appended without a submenu
  gPrefs[kPrefsMenuByte] |= kPrefFolderSubmenus;
  AppendMenuItemTextWithCFString(gMenuPool[3], CFSTR("A message"), 0, 0, nullptr);
  // The file, the plain folder, and index 3: the text item with command 0, which is no file item.
  for (MenuItemIndex index : {file, plainFolder, MenuItemIndex{3}}) {
    EXPECT_EQ(SendTargetItem(gMenuPool[3], index), eventNotHandledErr);
    EXPECT_EQ(SubmenuOf(gMenuPool[3], index), nullptr) << index;
    EXPECT_EQ(CountMenuItems(gMenuPool[4]), 0) << index;
  }
}

TEST_F(MenuDispatch, AnAliasToAFolderListsItsTargetThroughAChain) {
  OpenCycle();
  FSSpec target = MakeFolder("Users/Shared/Target");
  MakeFile("Users/Shared/Target/inside.txt");
  FSSpec first{}, second{};
  // fnfErr shows the name is free; the FSSpec is still filled in for MakeAliasFile.
  ASSERT_EQ(FSMakeFSSpec(target.vRefNum, target.parID, tb::PStr("first alias"), &first), fnfErr);
  ASSERT_EQ(tb::aliases::MakeAliasFile(target, first), noErr);
  ASSERT_EQ(FSMakeFSSpec(target.vRefNum, target.parID, tb::PStr("second alias"), &second), fnfErr);
  // second points at first, which points at Target, so listing must follow two aliases to reach
  // inside.txt.
  ASSERT_EQ(tb::aliases::MakeAliasFile(first, second), noErr);

  MenuItemIndex index = PutItem(3, second, true, true);
  EXPECT_EQ(SendTargetItem(gMenuPool[3], index), eventNotHandledErr);
  EXPECT_EQ(SubmenuOf(gMenuPool[3], index), gMenuPool[4]);
  EXPECT_THAT(Texts(gMenuPool[4]), ElementsAre("inside.txt"));
}

TEST_F(MenuDispatch, AFolderDeletedAfterListingBuildsAndOpensNothing) {
  ASSERT_TRUE(finder_.Start(root() / "received"));
  OpenCycle();
  FSSpec gone = MakeFolder("Users/Shared/Gone");
  MenuItemIndex index = PutItem(3, gone, true);
  fs::remove_all(disk() / "Users/Shared/Gone");

  EXPECT_EQ(SendTargetItem(gMenuPool[3], index), eventNotHandledErr);
  // The deleted folder cannot be listed, so the placeholder stays and pool menu 4 gets nothing.
  EXPECT_EQ(SubmenuOf(gMenuPool[3], index), gMenuPool[kPoolPlaceholder]);
  EXPECT_EQ(CountMenuItems(gMenuPool[4]), 0);

  ASSERT_TRUE(ContextKept());
  EXPECT_EQ(SendCommandProcess(gMenuPool[3], index), noErr);  // handled all the same
  // Even with nothing opened, the choice ends the cycle's kept context.
  EXPECT_EQ(gSavedContext.descriptorType, static_cast<DescType>(typeNull));
  events_ = finder_.Sync();
  EXPECT_TRUE(events_.empty());
  // No Finder event and no recents file: a vanished item is neither opened nor recorded.
  EXPECT_FALSE(tb::test::RecentsFileExists());
}

TEST_F(MenuDispatch, CommandsThatAreNotThePluginsArePassedOn) {
  OpenCycle();
  EXPECT_EQ(SendCommandProcess(host_, 1), eventNotHandledErr);  // the host's own item
  // A command the plug-in passes on leaves the saved context untouched.
  EXPECT_TRUE(ContextKept());
}

// The preferences item opens the preferences window (or brings it to the front), disposes of
// the saved context and records nothing as recent.
TEST_F(MenuDispatch, PreferencesItemOpensThePreferencesWindow) {
  OpenCycle();
  MenuRef root = PointAtPlugin();
  MenuItemIndex prefs = 0;
  // The preferences item is found by its command ID, not its text; if several items match, the
  // last one is taken.
  for (MenuItemIndex i = 1; i <= CountMenuItems(root); ++i) {
    MenuCommand command = 0;
    GetMenuItemCommandID(root, i, &command);
    if (command == kCommandShowPrefs) prefs = i;
  }
  ASSERT_NE(prefs, 0);
  EXPECT_EQ(SendCommandProcess(root, prefs), noErr);
  EXPECT_FALSE(ContextKept());
  ASSERT_TRUE(gPrefsWindowOpen);
  EXPECT_EQ(FrontWindow(), gPrefsWindow);
  // The window this test opened is closed here; TearDown disposes of no windows.
  DisposeWindow(gPrefsWindow);
}

TEST_F(MenuDispatch, AFileNamedLikeTheRecentItemsTitleIsAFileItem) {
  MakeFile("Users/Shared/Work/Recent Items");
  MakeFile("Users/Shared/Work/Vantorel");
  OpenCycle();
  MenuRef root = PointAtPlugin();
  // Neither a file named like the Recent Items title without its NUL nor one named like the
  // plug-in's title is taken for that entry: each gets no submenu, pool menu 2 stays empty, and
  // the plug-in's item keeps the root submenu.
  for (const char* name : {"Recent Items", "Vantorel"}) {
    MenuItemIndex index = Find(root, name);
    ASSERT_NE(index, 0) << name;
    EXPECT_EQ(SendTargetItem(root, index), eventNotHandledErr);
    EXPECT_EQ(SubmenuOf(root, index), nullptr) << name;
    EXPECT_EQ(CountMenuItems(gMenuPool[2]), 0) << name;
    EXPECT_EQ(SubmenuOf(host_, pluginItem_), gMenuPool[kPoolRoot]);
  }
}

TEST_F(MenuDispatch, NoRecentItemsTitleYetMatchesNoEmptyItem) {
  gRecentTitle[0] = 0;  // no root submenu has been built in this process
  OpenCycle();
  // An empty third item in the host's menu; with no title recorded, it must not be treated as
  // Recent Items and given pool menu 2.
  AppendMenuItemTextWithCFString(host_, CFSTR(""), 0, 0, nullptr);
  EXPECT_EQ(SendTargetItem(host_, 3), eventNotHandledErr);
  EXPECT_EQ(SubmenuOf(host_, 3), nullptr);
  EXPECT_EQ(CountMenuItems(gMenuPool[2]), 0);
}

TEST_F(MenuDispatch, ChoosingAFileItemOpensItThroughTheFinderAndRecordsIt) {
  ASSERT_TRUE(finder_.Start(root() / "received"));
  FSSpec alias{};
  ASSERT_EQ(FSMakeFSSpec(notes_.vRefNum, notes_.parID, tb::PStr("notes alias"), &alias), fnfErr);
  ASSERT_EQ(tb::aliases::MakeAliasFile(notes_, alias), noErr);
  OpenCycle();
  MenuRef root = PointAtPlugin();

  for (const char* name : {"notes.txt", "notes alias"}) {
    MenuItemIndex index = Find(root, name);
    ASSERT_NE(index, 0) << name;
    // A handled choice clears the saved context, so a copy of the folder context is put back
    // before the second choice.
    if (!ContextKept()) AEDuplicateDesc(&Context({folder_}), &gSavedContext);
    EXPECT_EQ(SendCommandProcess(root, index), noErr);
    EXPECT_EQ(gSavedContext.descriptorType, static_cast<DescType>(typeNull));

    RecordingFinder::Dispose(events_);
    events_ = finder_.Sync();
    ASSERT_EQ(events_.size(), 1u) << name;
    EXPECT_EQ(tb::test::EventClassOf(events_[0]), static_cast<OSType>('aevt'));
    EXPECT_EQ(tb::test::EventIDOf(events_[0]), static_cast<OSType>('odoc'));
    FSSpec sent{};
    ASSERT_EQ(
        AEGetParamPtr(&events_[0], keyDirectObject, typeFSS, nullptr, &sent, sizeof sent, nullptr),
        noErr);
    EXPECT_EQ(tb::test::FSSpecNameOf(sent), name);  // an alias file goes as itself
  }

  // Both recorded, newest first; the Recent Items submenu shows them (the alias as its
  // target).
  MenuItemIndex recent = Find(root, kRecentText);
  ASSERT_NE(recent, 0);
  SendTargetItem(root, recent);
  // Newest first puts the alias before the file, and the alias is shown by its target's name, so
  // both entries read notes.txt.
  EXPECT_THAT(Texts(gMenuPool[2]), ElementsAre("notes.txt", "notes.txt"));
  FSSpec first{};
  // The spec stored with the newest entry, the alias, names its target notes.txt.
  ASSERT_TRUE(ReadFileItem(gMenuPool[2], 1, &first));
  EXPECT_EQ(tb::test::FSSpecNameOf(first), "notes.txt");

  // Choosing from the Recent Items submenu counts as well.
  AEDuplicateDesc(&Context({folder_}), &gSavedContext);
  EXPECT_EQ(SendCommandProcess(gMenuPool[2], 1), noErr);
  RecordingFinder::Dispose(events_);
  events_ = finder_.Sync();
  EXPECT_EQ(events_.size(), 1u);
}

// A file deleted by another program after it was listed: Command-choosing it opens no window,
// sends nothing and records nothing.
TEST_F(MenuDispatch, CommandChoosingAFileThatHasGoneOpensNothing) {
  ASSERT_TRUE(finder_.Start(root() / "received"));
  OpenCycle();
  MenuRef root = PointAtPlugin();
  MenuItemIndex index = Find(root, "notes.txt");
  ASSERT_NE(index, 0);
  // The file goes after the root was listed, so the menu still shows it.
  fs::remove(disk() / "Users/Shared/Work/notes.txt");

  // The modifiers are reset after the choice so later steps see none.
  tb::events::SetCurrentKeyModifiers(cmdKey);
  EXPECT_EQ(SendCommandProcess(root, index), noErr);
  tb::events::SetCurrentKeyModifiers(0);
  EXPECT_FALSE(gInfoWindowLoaded);
  // Not even an empty information window is left open.
  EXPECT_TRUE(tb::windows::WindowList().empty());
  events_ = finder_.Sync();
  EXPECT_TRUE(events_.empty());
  EXPECT_FALSE(tb::test::RecentsFileExists());
}

// Command alone shows the item in the information window (and still records it); Command and
// Shift open it through the Finder as a plain choice does.
TEST_F(MenuDispatch, CommandAloneShowsTheItemInTheInformationWindow) {
  ASSERT_TRUE(finder_.Start(root() / "received"));
  OpenCycle();
  MenuRef root = PointAtPlugin();
  MenuItemIndex index = Find(root, "notes.txt");
  ASSERT_NE(index, 0);

  tb::events::SetCurrentKeyModifiers(cmdKey);
  EXPECT_EQ(SendCommandProcess(root, index), noErr);
  // Showing the information window counts as handling the choice, so the saved context is cleared.
  EXPECT_FALSE(ContextKept());
  ASSERT_TRUE(gInfoWindowLoaded);
  EXPECT_EQ(FrontWindow(), gInfoWindow);
  EXPECT_EQ(tb::test::FSSpecNameOf(gInfoItem), "notes.txt");
  EXPECT_FALSE(gInfoFromMenu);
  RecordingFinder::Dispose(events_);
  events_ = finder_.Sync();
  EXPECT_TRUE(events_.empty());

  // Restored because the Command choice cleared it.
  AEDuplicateDesc(&Context({folder_}), &gSavedContext);
  tb::events::SetCurrentKeyModifiers(cmdKey | shiftKey);
  EXPECT_EQ(SendCommandProcess(root, index), noErr);
  RecordingFinder::Dispose(events_);
  events_ = finder_.Sync();
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(tb::test::EventIDOf(events_[0]), static_cast<OSType>('odoc'));
  tb::events::SetCurrentKeyModifiers(0);

  MenuItemIndex recent = Find(root, kRecentText);
  SendTargetItem(root, recent);
  EXPECT_THAT(Texts(gMenuPool[2]), ElementsAre("notes.txt"));  // recorded once, at the top
  // Closed here since TearDown disposes of no windows.
  DisposeWindow(gInfoWindow);
}

}  // namespace
