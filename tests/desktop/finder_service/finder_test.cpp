/*
 * Tests the finder service's Apple event handlers end to end, with real files on a temporary
 * system disk. Most tests send events to their own process with FSSpec items built from real
 * paths. Each then checks three things: the error number in the reply, the callback calls recorded
 * in seen_, and the service's journal lines. SetUp points XDG_DATA_HOME under the temporary root,
 * so the trash and the installed applications folder land there. It also installs callbacks that
 * only record what they are asked to do. Tests that set empty callbacks, and the forked headless
 * service in the last test, go through the service's own launching and journal file instead.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <AppleEvents.h>
#include <Files.h>
#include <HostProcesses.h>
#include <HostStrings.h>
#include <MacMemory.h>
#include <Processes.h>
#include <Resources.h>
#include "desktop/finder_service/finder.h"
#include "tests/support/temp_system_disk.h"

namespace {

namespace fs = std::filesystem;
using desktop::finder::LaunchRequest;

// Goes from the path to an FSRef and then to an FSSpec, so the path must exist when this runs.
// EXPECT is used rather than ASSERT so that a value can be returned; on failure the zeroed spec
// comes back and the test goes on with it.
FSSpec SpecOf(const fs::path& path) {
  FSRef ref;
  FSSpec spec{};
  EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr)
      << path;
  EXPECT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr), noErr);
  return spec;
}

// Reads the file's FInfo first and changes only the type and creator, so its other Finder fields
// keep their values.
void SetTypeCreator(const fs::path& path, OSType type, OSType creator) {
  FSSpec spec = SpecOf(path);
  FInfo info{};
  ASSERT_EQ(FSpGetFInfo(&spec, &info), noErr);
  info.fdType = type;
  info.fdCreator = creator;
  ASSERT_EQ(FSpSetFInfo(&spec, &info), noErr);
}

// Gives a folder Finder flags, so that it has a sidecar of its own.
void SetFolderFlags(const fs::path& path, UInt16 flags) {
  FSRef ref;
  ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr);
  FSCatalogInfo info{};
  ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr), noErr);
  // The 16-bit flags are copied as they lie in memory, in host byte order, at byte offset 8 of the
  // folder's Finder info.
  std::memcpy(info.finderInfo + 8, &flags, sizeof flags);  // frFlags
  ASSERT_EQ(FSSetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info), noErr);
}

// Reads the whole file as raw bytes, so text with CR, NUL or non-ASCII bytes comes back unchanged.
std::string Text(const fs::path& path) {
  auto bytes = tb::test::ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

class FinderService : public tb::test::TempSystemDisk {
 protected:
  void SetUp() override {
    TempSystemDisk::SetUp();
    // The trash and the installed applications folder (root()/data/applications in the launcher
    // test) both follow from this setting.
    setenv("XDG_DATA_HOME", (root() / "data").c_str(), 1);
    // Unset so the service writes no journal file from an earlier setting; tests that read the
    // file set the variable themselves.
    unsetenv("VANTOREL_FINDER_JOURNAL");
    // Drops journal lines from earlier tests in the same process, so each test sees only its own.
    desktop::finder::ClearJournal();
    work_ = disk() / "Work";
    fs::create_directories(work_);
    // Each callback records one line in seen_, so cases compare plain strings in call order.
    desktop::finder::SetCallbacks({
        .openFolder = [this](const std::string& f) { seen_.push_back("folder " + f); },
        .reveal = [this](const std::string& f,
                         const std::string& i) { seen_.push_back("reveal " + f + " " + i); },
        .update = [this](const std::string& f,
                         const std::string& i) { seen_.push_back("update " + f + " " + i); },
        .launcher =
            [this](const LaunchRequest& r) {
              std::string line = "run " + (!r.program.empty()        ? r.program
                                           : !r.desktopEntry.empty() ? "entry " + r.desktopEntry
                                                                     : r.uri);
              for (const auto& a : r.arguments) line += " " + a;
              seen_.push_back(line);
              // Always answers true, so none of these cases sees its launch fail.
              return true;
            },
    });
    // Registers the handlers this process answers its own Request events with; no test can run
    // without them.
    ASSERT_EQ(desktop::finder::InstallHandlers(), noErr);
  }

  // Creates parent folders as needed, so names like "Sub/Doc" or
  // "Vantorel.plugin/Contents/Info.plist" work.
  fs::path File(const std::string& name, const std::string& text = "data") {
    fs::path path = work_ / name;
    fs::create_directories(path.parent_path());
    tb::test::WriteText(path, text);
    return path;
  }

  // An application bundle whose executable is a script.
  fs::path AppBundle(const std::string& name) {
    // Info.plist names Tool as the bundle's executable, which is why the expected run lines end in
    // Contents/MacOS/Tool.
    fs::path app = work_ / name;
    fs::create_directories(app / "Contents/MacOS");
    tb::test::WriteText(app / "Contents/Info.plist",
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                        "<key>CFBundleExecutable</key><string>Tool</string></dict></plist>\n");
    tb::test::WriteText(app / "Contents/MacOS/Tool", "#!/bin/sh\nexit 0\n");
    // Setting owner_all replaces the mode, leaving the group and others with no bits at all.
    fs::permissions(app / "Contents/MacOS/Tool", fs::perms::owner_all);
    return app;
  }

  // Sends the request to this process and waits for it to be carried out; returns the error
  // the handler answered with.
  static OSErr Request(AEEventClass cls, AEEventID id, const std::vector<fs::path>& items,
                       bool asList = true, AEKeyword extraKey = 0, const fs::path& extra = {}) {
    // Addresses the event to the running process itself, so this process's own handlers answer it.
    ProcessSerialNumber self{0, kCurrentProcess};
    AEAddressDesc target;
    AECreateDesc(typeProcessSerialNumber, &self, sizeof self, &target);
    AppleEvent event, reply;
    AECreateAppleEvent(cls, id, &target, kAutoGenerateReturnID, kAnyTransactionID, &event);
    // A list carries every item. Otherwise only items.front() is sent, as a lone FSSpec, and an
    // empty items vector must not reach that branch.
    if (asList) {
      AEDescList list;
      AECreateList(nullptr, 0, false, &list);
      for (const auto& item : items) {
        FSSpec spec = SpecOf(item);
        // Index 0 appends, so the list keeps the items' order.
        AEPutPtr(&list, 0, typeFSS, &spec, sizeof spec);
      }
      AEPutParamDesc(&event, keyDirectObject, &list);
      AEDisposeDesc(&list);
    } else {
      FSSpec spec = SpecOf(items.front());
      AEPutParamPtr(&event, keyDirectObject, typeFSS, &spec, sizeof spec);
    }
    // A zero key means the event gets no second FSSpec parameter.
    if (extraKey) {
      FSSpec spec = SpecOf(extra);
      AEPutParamPtr(&event, extraKey, typeFSS, &spec, sizeof spec);
    }
    // Waits for the reply; AESend's timeout is counted in ticks, so 600 allows ten seconds.
    EXPECT_EQ(AESend(&event, &reply, kAEWaitReply, kAEHighPriority, 600, nullptr, nullptr), noErr);
    // The error starts as noErr; a reply without keyErrorNumber leaves it there, so a handler that
    // sets no error reads as success.
    SInt16 err = noErr;
    AEGetParamPtr(&reply, keyErrorNumber, typeShortInteger, nullptr, &err, sizeof err, nullptr);
    AEDisposeDesc(&event);
    AEDisposeDesc(&reply);
    AEDisposeDesc(&target);
    return err;
  }

  // The trash under XDG_DATA_HOME, with files/ holding the items and info/ their .trashinfo
  // records.
  fs::path trash() const { return root() / "data" / "Trash"; }

  fs::path work_;
  std::vector<std::string> seen_;
};

TEST_F(FinderService, OpensEachKindOfItemTheWayItCalls) {
  fs::path folder = work_ / "Folder";
  fs::create_directories(folder);
  fs::path doc = File("My Doc.txt");
  fs::path app = AppBundle("Editor.app");
  // Programs that are no applications open as documents, however executable they are.
  fs::path script = File("tool.sh", "#!/bin/sh\nexit 0\n");
  fs::permissions(script, fs::perms::owner_all);
  fs::path elf = File("tool",
                      "\x7F"
                      "ELF\x02\x01\x01");
  fs::permissions(elf, fs::perms::owner_all);
  fs::path entry =
      File("Editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\nExec=true %F\n");
  // Executable, which is what the untrusted launcher below lacks; its command still only goes to
  // the recording launcher.
  fs::permissions(entry, fs::perms::owner_all);
  // A launcher that came from anywhere (a download, an archive) runs nothing until trusted.
  fs::path untrusted =
      File("NotExec.desktop", "[Desktop Entry]\nType=Application\nName=Not\nExec=true %F\n");
  // Written with CRLF line endings; the expected URI is the one on its URL= line.
  fs::path shortcut = File("Site.url", "[InternetShortcut]\r\nURL=https://example.com/u\r\n");
  fs::path webloc = File("Site.webloc",
                         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>URL</key>"
                         "<string>https://example.com/w</string></dict></plist>");
  // Links that lead nowhere: round in a loop, or to an item gone.
  fs::path loop = work_ / "Loop";
  // The relative target names the link itself, so following it goes round forever.
  fs::create_symlink("Loop", loop);
  fs::path dangling = work_ / "Gone link";
  fs::create_symlink("Gone", dangling);
  // Has no URL in its data fork; the service must find the address in the resource written below,
  // whose file type and creator are set as well.
  fs::path classic = File("Home page");
  {
    FSSpec spec = SpecOf(classic);
    // Gives the file a resource fork before it is opened; the open file's reference must be
    // positive.
    FSpCreateResFile(&spec, 'MSIE', 'ilht', 0);
    SetTypeCreator(classic, 'ilht', 'MSIE');
    SInt16 ref = FSpOpenResFile(&spec, fsRdWrPerm);
    ASSERT_GT(ref, 0);
    std::string url = "https://example.com/r";
    // AddResource adds to the current resource file, the one just opened; CloseResFile then writes
    // it out.
    AddResource(tb::NewHandleWith(url.data(), static_cast<Size>(url.size())), 'url ', 256, nullptr);
    CloseResFile(ref);
  }

  struct Case {
    const char* name;
    std::vector<fs::path> items;
    fs::path usingApp;
    std::vector<std::string> seen;
    std::vector<std::string> journal;
    // Defaults to noErr, so only the failing cases name a result.
    OSErr result = noErr;
  };
  const std::string escapedDoc = "file://" + (work_ / "My%20Doc.txt").string();
  const std::string tool = (app / "Contents/MacOS/Tool").string();
  // In every failing case seen_ stays empty: the refusal goes to the journal and no callback is
  // called.
  const Case cases[] = {
      {"folder", {folder}, {}, {"folder " + folder.string()}, {"open " + folder.string()}},
      {"document", {doc}, {}, {"run " + escapedDoc}, {"open " + doc.string()}},
      {"document with an application",
       {doc},
       app,
       {"run " + tool + " " + doc.string()},
       {"launch " + app.string() + " " + doc.string()}},
      {"application bundle", {app}, {}, {"run " + tool}, {"launch " + app.string()}},
      {"shell script",
       {script},
       {},
       {"run file://" + script.string()},
       {"open " + script.string()}},
      {"linux program", {elf}, {}, {"run file://" + elf.string()}, {"open " + elf.string()}},
      {"desktop entry", {entry}, {}, {"run entry " + entry.string()}, {"launch " + entry.string()}},
      {"document with a desktop entry",
       {doc},
       entry,
       {"run entry " + entry.string() + " " + doc.string()},
       {"launch " + entry.string() + " " + doc.string()}},
      {"untrusted desktop entry",
       {untrusted},
       {},
       {},
       {"cannot open " + untrusted.string() +
        ": it is an application launcher not marked as trusted; allow it to run (make it "
        "executable) in the file manager first"},
       errAEEventNotHandled},
      {"document with an untrusted desktop entry",
       {doc},
       untrusted,
       {},
       {"cannot open " + doc.string() + ": \u201C" + untrusted.string() +
        "\u201D is an application launcher not marked as trusted"},
       errAEEventNotHandled},
      {"document with a linux program",
       {doc},
       script,
       {},
       {"cannot open " + doc.string() + ": \u201C" + script.string() + "\u201D is no application"},
       errAEEventNotHandled},
      {"link in a loop",
       {loop},
       {},
       {},
       {"cannot open " + loop.string() +
        ": it is a link that cannot be followed: it leads round in a loop"},
       fnfErr},
      {"link to an item gone",
       {dangling},
       {},
       {},
       {"cannot open " + dangling.string() + ": it is a link to an item that is no longer there"},
       fnfErr},
      {"url file", {shortcut}, {}, {"run https://example.com/u"}, {"open https://example.com/u"}},
      {"webloc", {webloc}, {}, {"run https://example.com/w"}, {"open https://example.com/w"}},
      {"classic link",
       {classic},
       {},
       {"run https://example.com/r"},
       {"open https://example.com/r"}},
      {"two items",
       {folder, doc},
       {},
       {"folder " + folder.string(), "run " + escapedDoc},
       {"open " + folder.string(), "open " + doc.string()}},
  };
  // Resets both seen_ and the journal for each case, so a case is judged only on what its own
  // request did.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen_.clear();
    desktop::finder::ClearJournal();
    // A single item goes as a lone FSSpec and two items go as a list, so both forms are exercised;
    // keyAEUsing is added only when the case names an application.
    EXPECT_EQ(Request(kCoreEventClass, kAEOpenDocuments, c.items, c.items.size() > 1,
                      c.usingApp.empty() ? AEKeyword{0} : AEKeyword{keyAEUsing}, c.usingApp),
              c.result);
    EXPECT_EQ(seen_, c.seen);
    EXPECT_EQ(desktop::finder::Journal(), c.journal);
  }
}

// The real launcher, on a program of the test's own that only leaves a mark.
TEST_F(FinderService, StartsAnApplicationDetachedWithTheDocument) {
  // Empty callbacks replace the recording ones, so the service starts the program itself.
  desktop::finder::SetCallbacks({});
  fs::path app = AppBundle("Marker.app");
  fs::path mark = root() / "mark.txt";
  // The script writes to a .tmp file and then renames it, so the mark appears whole in one step
  // and the wait below never reads it half written.
  tb::test::WriteText(app / "Contents/MacOS/Tool", "#!/bin/sh\necho \"$@\" > '" + mark.string() +
                                                       ".tmp' && mv '" + mark.string() + ".tmp' '" +
                                                       mark.string() + "'\n");
  fs::path doc = File("Letter");
  EXPECT_EQ(Request(kCoreEventClass, kAEOpenDocuments, {doc}, true, keyAEUsing, app), noErr);
  // The reply comes before the detached program is done, so the test polls for up to 300 × 10 ms,
  // three seconds.
  for (int i = 0; i < 300 && !fs::exists(mark); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // echo prints its arguments and a newline, so the document's path must have been the program's
  // only argument.
  EXPECT_EQ(Text(mark), doc.string() + "\n");
  EXPECT_EQ(desktop::finder::Journal(),
            std::vector<std::string>{"launch " + app.string() + " " + doc.string()});
}

// A launcher's command runs only when the launcher is trusted as a file manager trusts it:
// executable, or installed among the applications. The command here leaves a mark.
TEST_F(FinderService, ALauncherRunsItsCommandOnlyWhenTrusted) {
  desktop::finder::SetCallbacks({});
  struct Case {
    const char* name;
    bool executable, installed, runs;
  };
  const Case cases[] = {{"downloaded", false, false, false},
                        {"marked executable", true, false, true},
                        {"installed", false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path mark = root() / "mark";
    fs::remove(mark);
    // The installed case puts the launcher under XDG_DATA_HOME/applications, which SetUp placed
    // under the temporary root.
    fs::path folder = c.installed ? root() / "data" / "applications" : work_;
    fs::create_directories(folder);
    fs::path entry = folder / "Launcher.desktop";
    tb::test::WriteText(entry,
                        "[Desktop Entry]\nType=Application\nName=Launcher\nExec=sh -c "
                        "\"echo ran > " +
                            mark.string() + "\"\n");
    // The two uninstalled cases differ only in this mode: owner_all, or read and write without
    // execute.
    fs::permissions(entry, c.executable ? fs::perms::owner_all
                                        : fs::perms::owner_read | fs::perms::owner_write);
    desktop::finder::ClearJournal();
    // The trusted launchers answer noErr; the downloaded one is refused with errAEEventNotHandled.
    EXPECT_EQ(Request(kCoreEventClass, kAEOpenDocuments, {entry}),
              c.runs ? OSErr{noErr} : OSErr{errAEEventNotHandled});
    // Given the time the command would take to leave its mark.
    for (int i = 0; i < 300 && !fs::exists(mark); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // For the refused case the loop above waits its full three seconds before the mark's absence
    // counts.
    EXPECT_EQ(fs::exists(mark), c.runs);
    // Exactly one journal line either way: a launch line when the command runs, a refusal line
    // when it does not.
    ASSERT_EQ(desktop::finder::Journal().size(), 1u);
    EXPECT_EQ(desktop::finder::Journal().front().starts_with("launch "), c.runs);
    // The installed and uninstalled cases use different folders; removing the entry keeps one
    // case's launcher out of the next.
    fs::remove(entry);
  }
}

// Both events carry a lone FSSpec; the callbacks get the item's containing folder first and then
// the item.
TEST_F(FinderService, RevealsAndUpdatesThroughTheBrowser) {
  fs::path doc = File("Sub/Doc");
  std::string folder = (work_ / "Sub").string();
  EXPECT_EQ(Request(kAEMiscStandards, kAEMakeObjectsVisible, {doc}, false), noErr);
  EXPECT_EQ(Request(kAEFinderSuite, kAESync, {doc}, false), noErr);
  EXPECT_EQ(seen_, (std::vector<std::string>{"reveal " + folder + " " + doc.string(),
                                             "update " + folder + " " + doc.string()}));
  EXPECT_EQ(desktop::finder::Journal(),
            (std::vector<std::string>{"reveal " + doc.string(), "update " + doc.string()}));
}

// The locked item makes the whole request answer fLckdErr, yet the items before it are still moved
// to the trash.
TEST_F(FinderService, DeleteMovesItemsAndSidecarsToTheTrash) {
  fs::path doc = File("Doc.txt", "first");
  // A type and creator give the file a ._ sidecar, which must travel to the trash with it.
  SetTypeCreator(doc, 'TEXT', 'ttxt');
  fs::path folder = work_ / "Vantorel.plugin";
  // Creates the folder with a file inside, so deleting it must move a non-empty directory.
  File("Vantorel.plugin/Contents/Info.plist");
  fs::path locked = File("Locked");
  FSSpec lockedSpec = SpecOf(locked);
  ASSERT_EQ(FSpSetFLock(&lockedSpec), noErr);

  // The journal below has lines only for the two items that moved; the locked one fails and gets
  // none.
  EXPECT_EQ(Request(kAECoreSuite, kAEDelete, {doc, folder, locked}), fLckdErr);
  EXPECT_FALSE(fs::exists(doc));
  EXPECT_FALSE(fs::exists(work_ / "._Doc.txt"));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::exists(locked));
  EXPECT_EQ(Text(trash() / "files/Doc.txt"), "first");
  EXPECT_TRUE(fs::exists(trash() / "files/._Doc.txt"));
  EXPECT_TRUE(fs::exists(trash() / "files/Vantorel.plugin/Contents/Info.plist"));
  std::string info = Text(trash() / "info/Doc.txt.trashinfo");
  // The record starts with its header, the original path and a DeletionDate key; the date itself
  // is not checked.
  EXPECT_TRUE(info.starts_with("[Trash Info]\nPath=" + doc.string() + "\nDeletionDate=")) << info;

  // A second item of the same name gets a name of its own; its sidecar follows that name.
  fs::path again = File("Doc.txt", "second");
  SetTypeCreator(again, 'TEXT', 'ttxt');
  EXPECT_EQ(Request(kAECoreSuite, kAEDelete, {again}), noErr);
  // The second Doc.txt becomes Doc.txt.2, and its sidecar and .trashinfo take the same name.
  EXPECT_EQ(Text(trash() / "files/Doc.txt.2"), "second");
  EXPECT_TRUE(fs::exists(trash() / "files/._Doc.txt.2"));
  EXPECT_TRUE(fs::exists(trash() / "info/Doc.txt.2.trashinfo"));
  EXPECT_EQ(desktop::finder::Journal(),
            (std::vector<std::string>{"trash " + doc.string(), "trash " + folder.string(),
                                      "trash " + again.string()}));
}

TEST_F(FinderService, CopyKeepsContentsPermissionsAndFinderInfo) {
  fs::path bundle = work_ / "Vantorel.plugin";
  fs::path exe = File("Vantorel.plugin/Contents/MacOS/Vantorel", "binary");
  // Group bits are set as well, so the check below proves the copy keeps the exact mode, not just
  // the owner's bits.
  fs::permissions(exe, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  fs::path inner = File("Vantorel.plugin/Contents/Resources/icon");
  SetTypeCreator(inner, 'icns', 'qVRL');
  // The folder flag gives the bundle folder its own sidecar, which must be copied too, as checked
  // for ._Vantorel.plugin.
  SetFolderFlags(bundle, kHasBundle);
  fs::path doc = File("Notes", "notes");
  SetTypeCreator(doc, 'TEXT', 'ttxt');
  fs::path target = disk() / "Library/Contextual Menu Items";
  fs::create_directories(target);

  // kAEClone copies the direct object's items into the folder given under keyAEInsertHere.
  EXPECT_EQ(Request(kAECoreSuite, kAEClone, {bundle, doc}, true, keyAEInsertHere, target), noErr);
  EXPECT_EQ(Text(target / "Vantorel.plugin/Contents/MacOS/Vantorel"), "binary");
  EXPECT_EQ(fs::status(target / "Vantorel.plugin/Contents/MacOS/Vantorel").permissions(),
            fs::status(exe).permissions());
  EXPECT_TRUE(fs::exists(target / "._Vantorel.plugin"));
  // Checks a top-level file and a file inside the copied bundle, so Finder info must survive the
  // recursive copy as well.
  for (auto [copy, type] : {std::pair{target / "Notes", OSType{'TEXT'}},
                            {target / "Vantorel.plugin/Contents/Resources/icon", 'icns'}}) {
    FSSpec spec = SpecOf(copy);
    FInfo info{};
    EXPECT_EQ(FSpGetFInfo(&spec, &info), noErr);
    EXPECT_EQ(info.fdType, type) << copy;
  }
  EXPECT_TRUE(fs::exists(doc));  // a copy, not a move
  // No hidden leftovers of the copy in progress.
  for (const auto& entry : fs::directory_iterator(target)) {
    // Hidden names with this prefix belong to a copy still in progress; none may remain once the
    // request has answered.
    EXPECT_FALSE(entry.path().filename().string().starts_with(".vantorel")) << entry.path();
  }

  // An item of the same name is not replaced: whoever copies deletes the old one first.
  tb::test::WriteText(doc, "changed");
  // An existing item is refused with dupFNErr, the old copy keeps its text, and no journal line is
  // added.
  EXPECT_EQ(Request(kAECoreSuite, kAEClone, {doc}, true, keyAEInsertHere, target), dupFNErr);
  EXPECT_EQ(Text(target / "Notes"), "notes");
  EXPECT_EQ(desktop::finder::Journal(),
            (std::vector<std::string>{"copy " + bundle.string() + " -> " + target.string(),
                                      "copy " + doc.string() + " -> " + target.string()}));
}

TEST_F(FinderService, MissingItemsAreLeftAloneAndNotJournaled) {
  fs::path gone = File("Gone");
  fs::path folder = work_ / "Dest";
  fs::create_directories(folder);
  // The FSSpec is taken before the file is removed, since SpecOf needs a path that exists.
  FSSpec spec = SpecOf(gone);
  fs::remove(gone);
  ProcessSerialNumber self{0, kCurrentProcess};
  AEAddressDesc target;
  AECreateDesc(typeProcessSerialNumber, &self, sizeof self, &target);
  const std::pair<AEEventClass, AEEventID> requests[] = {{kCoreEventClass, kAEOpenDocuments},
                                                         {kAEMiscStandards, kAEMakeObjectsVisible},
                                                         {kAEFinderSuite, kAESync},
                                                         {kAECoreSuite, kAEDelete},
                                                         {kAECoreSuite, kAEClone}};
  for (auto [cls, id] : requests) {
    AppleEvent event, reply;
    AECreateAppleEvent(cls, id, &target, kAutoGenerateReturnID, kAnyTransactionID, &event);
    // Every event also gets a destination, even those that take none; each one must still answer
    // fnfErr for the missing item.
    AEPutParamPtr(&event, keyDirectObject, typeFSS, &spec, sizeof spec);
    FSSpec dest = SpecOf(folder);
    AEPutParamPtr(&event, keyAEInsertHere, typeFSS, &dest, sizeof dest);
    EXPECT_EQ(AESend(&event, &reply, kAEWaitReply, kAEHighPriority, 600, nullptr, nullptr), noErr);
    SInt16 err = noErr;
    AEGetParamPtr(&reply, keyErrorNumber, typeShortInteger, nullptr, &err, sizeof err, nullptr);
    EXPECT_EQ(err, fnfErr);
    AEDisposeDesc(&event);
    AEDisposeDesc(&reply);
  }
  AEDisposeDesc(&target);
  EXPECT_TRUE(seen_.empty());
  EXPECT_TRUE(desktop::finder::Journal().empty());
  // An empty folder shows that the clone request copied nothing.
  EXPECT_TRUE(fs::is_empty(folder));
}

// An item whose name-length byte passes the 63 bytes an FSSpec holds, wherever a request puts
// it, is refused before its name is read, and nothing is carried out.
TEST_F(FinderService, ItemsWhoseNameOverrunsTheRecordAreRefused) {
  fs::path doc = File("Doc");
  fs::path folder = work_ / "Dest";
  fs::create_directories(folder);
  // Good records for the keys a case leaves alone, so only the bad record can cause the refusal.
  const FSSpec good = SpecOf(doc), dest = SpecOf(folder);
  struct Case {
    AEEventClass cls;
    AEEventID id;
    AEKeyword badKey;  // where the bad record goes; the other keys get good ones
  };
  const Case cases[] = {
      {kCoreEventClass, kAEOpenDocuments, keyDirectObject},
      {kCoreEventClass, kAEOpenDocuments, keyAEUsing},
      {kAEMiscStandards, kAEMakeObjectsVisible, keyDirectObject},
      {kAEFinderSuite, kAESync, keyDirectObject},
      {kAECoreSuite, kAEDelete, keyDirectObject},
      {kAECoreSuite, kAEClone, keyDirectObject},
      {kAECoreSuite, kAEClone, keyAEInsertHere},
  };
  ProcessSerialNumber self{0, kCurrentProcess};
  AEAddressDesc target;
  AECreateDesc(typeProcessSerialNumber, &self, sizeof self, &target);
  // 64 is the first length past the 63 name bytes a record holds, and 255 is the largest a length
  // byte can state.
  for (UInt8 length : {UInt8{64}, UInt8{255}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(length) + " " +
                   std::string(reinterpret_cast<const char*>(&c.badKey), 4));
      FSSpec bad = good;
      // Fills every name byte with 'D', so only the length byte is wrong.
      std::memset(bad.name + 1, 'D', sizeof bad.name - 1);
      bad.name[0] = length;
      AppleEvent event, reply;
      AECreateAppleEvent(c.cls, c.id, &target, kAutoGenerateReturnID, kAnyTransactionID, &event);
      // The direct object always goes in, with keyAEUsing as the second key for its own case and
      // keyAEInsertHere otherwise. For Clone with a bad insert-here, the good item goes in the
      // direct object and the bad record in insert-here.
      const AEKeyword keys[] = {keyDirectObject,
                                c.badKey == keyAEUsing ? keyAEUsing : keyAEInsertHere};
      for (AEKeyword key : keys) {
        const FSSpec& spec = key == c.badKey ? bad : key == keyDirectObject ? good : dest;
        AEPutParamPtr(&event, key, typeFSS, &spec, sizeof spec);
      }
      EXPECT_EQ(AESend(&event, &reply, kAEWaitReply, kAEHighPriority, 600, nullptr, nullptr),
                noErr);
      SInt16 err = noErr;
      AEGetParamPtr(&reply, keyErrorNumber, typeShortInteger, nullptr, &err, sizeof err, nullptr);
      // Every case must answer bdNamErr, and the checks after the loops show that nothing was
      // called, journaled, deleted or copied.
      EXPECT_EQ(err, bdNamErr);
      AEDisposeDesc(&event);
      AEDisposeDesc(&reply);
    }
  }
  AEDisposeDesc(&target);
  EXPECT_TRUE(seen_.empty());
  EXPECT_TRUE(desktop::finder::Journal().empty());
  EXPECT_TRUE(fs::exists(doc));
  EXPECT_TRUE(fs::is_empty(folder));
}

// A list of items longer than any request needs is refused whole, not walked item by item while
// every other client waits.
TEST_F(FinderService, ListsLongerThanARequestNeedsAreRefusedWhole) {
  // 4097 copies of the same item, one past the limit: the whole list is refused with paramErr
  // before any item is revealed. At exactly 4096 every item is carried out.
  std::vector<fs::path> items(4097, File("Doc"));
  EXPECT_EQ(Request(kAEMiscStandards, kAEMakeObjectsVisible, items), paramErr);
  EXPECT_TRUE(seen_.empty());
  items.resize(4096);
  EXPECT_EQ(Request(kAEMiscStandards, kAEMakeObjectsVisible, items), noErr);
  EXPECT_EQ(seen_.size(), 4096u);
}

// However many requests a long-lived service carries out, memory keeps the latest lines; the
// journal file keeps them all.
TEST_F(FinderService, JournalKeepsTheLatestLinesInMemory) {
  // With the variable set, the service also appends each line to this file.
  fs::path journal = root() / "journal.txt";
  setenv("VANTOREL_FINDER_JOURNAL", journal.c_str(), 1);
  fs::path doc = File("Doc");
  // 1001 items: memory keeps the latest 1000, so the first line is dropped and the last is Last's,
  // while the file holds all 1001.
  std::vector<fs::path> items(1000, doc);
  items.push_back(File("Last"));
  EXPECT_EQ(Request(kAEMiscStandards, kAEMakeObjectsVisible, items), noErr);
  std::vector<std::string> lines = desktop::finder::Journal();
  EXPECT_EQ(lines.size(), 1000u);
  EXPECT_EQ(lines.back(), "reveal " + (work_ / "Last").string());
  std::string all = Text(journal);
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 1001);
}

// The installer's way: a headless Finder in another process, requests by signature without
// waiting, the journal file read back.
TEST_F(FinderService, HeadlessFinderCarriesOutPostedRequests) {
  // This process stops answering events, so the events addressed by signature can only reach the
  // forked service.
  desktop::finder::RemoveHandlers();
  tb::ae::StopListening();
  fs::path journal = root() / "journal.txt";
  setenv("VANTOREL_FINDER_JOURNAL", journal.c_str(), 1);
  fs::path old = File("Target/Vantorel.plugin/old");
  fs::path source = File("Source/Vantorel.plugin/new");
  fs::path folder = work_ / "Target";

  // The child runs the headless service with an argument of 5.0 and exits 0 only if that returns
  // noErr, which the waitpid check reads at the end.
  pid_t child = fork();
  if (child == 0) _exit(desktop::finder::RunHeadless(5.0) == noErr ? 0 : 1);
  // The child listens on a socket named by its process ID; the test waits up to two seconds for it
  // to appear.
  fs::path socket = runtime() / (std::to_string(child) + ".sock");
  for (int i = 0; i < 200 && !fs::exists(socket); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(fs::exists(socket));

  // Addressed by application signature rather than to this process, the way the installer reaches
  // the service.
  OSType finder = 'MACS';
  AEAddressDesc target;
  AECreateDesc(typeApplSignature, &finder, sizeof finder, &target);
  auto post = [&](AEEventClass cls, AEEventID id, const fs::path& item, const fs::path& dest) {
    AppleEvent event;
    AECreateAppleEvent(cls, id, &target, kAutoGenerateReturnID, kAnyTransactionID, &event);
    AEDescList list;
    AECreateList(nullptr, 0, false, &list);
    FSSpec spec = SpecOf(item);
    AEPutPtr(&list, 0, typeFSS, &spec, sizeof spec);
    AEPutParamDesc(&event, keyDirectObject, &list);
    if (!dest.empty()) {
      FSSpec destSpec = SpecOf(dest);
      AEPutParamPtr(&event, keyAEInsertHere, typeFSS, &destSpec, sizeof destSpec);
    }
    // kAENoReply returns without waiting, so the test learns the outcome only from the journal
    // file.
    EXPECT_EQ(AESend(&event, nullptr, kAENoReply, kAEHighPriority, 600, nullptr, nullptr), noErr);
    AEDisposeDesc(&list);
    AEDisposeDesc(&event);
  };
  // The delete is posted before the copy; together they replace the bundle in the target folder,
  // and the journal must show them in that order.
  post(kAECoreSuite, kAEDelete, folder / "Vantorel.plugin", {});
  post(kAECoreSuite, kAEClone, work_ / "Source/Vantorel.plugin", folder);
  std::string expected = "trash " + (folder / "Vantorel.plugin").string() + "\ncopy " +
                         (work_ / "Source/Vantorel.plugin").string() + " -> " + folder.string() +
                         "\n";
  // Polls for up to two seconds until the journal file holds both lines.
  for (int i = 0; i < 200 && Text(journal) != expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(Text(journal), expected);
  EXPECT_TRUE(fs::exists(folder / "Vantorel.plugin/new"));
  EXPECT_FALSE(fs::exists(folder / "Vantorel.plugin/old"));

  // Quits the headless service; waitpid then collects the child's exit status.
  AppleEvent quit;
  AECreateAppleEvent(kCoreEventClass, kAEQuitApplication, &target, kAutoGenerateReturnID,
                     kAnyTransactionID, &quit);
  EXPECT_EQ(AESend(&quit, nullptr, kAENoReply, kAEHighPriority, 600, nullptr, nullptr), noErr);
  AEDisposeDesc(&quit);
  AEDisposeDesc(&target);
  int status = -1;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
