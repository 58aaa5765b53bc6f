// Each file manager's extension from the build tree in the real file manager, on a screen and
// session bus of the test's own, the menu service started by the bus as in a person's session:
// the plug-in's item in the menus of a folder, a file and the folder's background, and a choice
// from its submenu carried out.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <tuple>

#include "tests/hosts/file_managers/file_manager_kinds.h"
#include "tests/support/file_manager_screen.h"
#include "tests/support/menu_service_fixture.h"
#include "tests/support/wayland_screen.h"

namespace {

namespace fs = std::filesystem;
using screentest::fm::Node;
using vantorel::hosts::test::FileManagerCase;

// A file manager on a screen of its own with the build's extension, over a folder.
class FileManagerWithExtension : public tb::test::MenuServiceFixture {
 protected:
  virtual const FileManagerCase& Manager() const = 0;
  // Items of a test's own in the folder, made before the file manager reads it (some read
  // the folder's background items only then).
  virtual void MakeMoreItems() {}

  void SetUp() override {
    MenuServiceFixture::SetUp();
    const auto& kind = Manager().kind;
    if (!screentest::OnPath(kind.command[0]))
      GTEST_SKIP() << kind.name << " is not installed (scripts/setup.sh installs it)";
    // Installed, the file manager finds the package's extension in its own folder.
    fs::path extensions = tb::test::TestingInstalledPackages()
                              ? fs::path()
                              : fs::path(VANTOREL_BINARY_DIR) / Manager().buildFolder;
    if (!extensions.empty() && !fs::is_directory(extensions))
      GTEST_SKIP() << "the " << kind.name << " extension was not built (its development package)";
    for (const char* name : {"zeta.txt", "Alpha.txt", "beta.txt"})
      tb::test::WriteText(folder_ / name, name);
    fs::create_directories(folder_ / "Inner");
    tb::test::WriteText(folder_ / "Inner" / "deep.txt", "deep");
    MakeMoreItems();
    screentest::fm::IsolateSession(root() / "session");
    std::string why = StartScreen();
    if (!why.empty()) GTEST_SKIP() << "no screen: " << why;
    StartBus({screentest::fm::AccessibilityServices(root() / "a11y")});
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_TRUE(screentest::fm::EnableAccessibility(bus_.connection()));
    // The service runs before the first right-click, as the extension sees to in a session (a
    // sanitized service starts slower than the extension waits).
    vantorel::hosts::MenuItem root;
    ASSERT_TRUE(client_->Open({folder_.string()}, 0, 1, 10, &root));
    why = fm_.Start(Driven(kind), folder_, this->root() / "session" / "home", extensions);
    ASSERT_EQ(why, "");
  }
  void TearDown() override {
    fm_.Stop();
    StopScreen();
    MenuServiceFixture::TearDown();
  }

  // The screen the file manager shows on (an X server here), and the file manager as it is
  // driven there.
  virtual std::string StartScreen() { return screen_.Start(); }
  virtual void StopScreen() { screen_.Stop(); }
  virtual screentest::fm::FileManagerKind Driven(const screentest::fm::FileManagerKind& kind) {
    return kind;
  }

  // Opens a menu, trying again while it comes without the plug-in's item: the extension gives
  // up after 200 ms, which a loaded machine's sanitized service may take.
  template <typename Open>
  Node OpenWithItem(Open open) {
    for (int attempt = 0; attempt < 8; ++attempt) {
      if (!open()) continue;
      if (Node item = fm_.WaitForMenuEntry("Vantorel", 2)) return item;
      fm_.CloseMenu();
    }
    return {};
  }

  screentest::Screen screen_;
  screentest::fm::FileManager fm_;
};

class Extension : public FileManagerWithExtension,
                  public testing::WithParamInterface<FileManagerCase> {
 protected:
  const FileManagerCase& Manager() const override { return GetParam(); }
};

TEST_P(Extension, TheItemIsInTheMenusOfAFolderAFileAndTheBackground) {
  EXPECT_TRUE(OpenWithItem([&] { return fm_.OpenItemMenu("Inner"); }))
      << "folder: " << testing::PrintToString(fm_.ShownMenuEntries());
  fm_.CloseMenu();
  EXPECT_TRUE(OpenWithItem([&] { return fm_.OpenItemMenu("beta.txt"); }))
      << "file: " << testing::PrintToString(fm_.ShownMenuEntries());
  fm_.CloseMenu();
  EXPECT_TRUE(OpenWithItem([&] { return fm_.OpenBackgroundMenu("beta.txt"); }))
      << "background: " << testing::PrintToString(fm_.ShownMenuEntries());
  fm_.CloseMenu();
  EXPECT_TRUE(fm_.Runs());
}

// The background's item lists the folder; choosing a document there opens it.
TEST_P(Extension, ChoosingADocumentFromTheSubmenuOpensIt) {
  Node item = OpenWithItem([&] { return fm_.OpenBackgroundMenu("beta.txt"); });
  ASSERT_TRUE(item) << testing::PrintToString(fm_.ShownMenuEntries());
  ASSERT_TRUE(fm_.Activate(item));
  Node beta = fm_.WaitForMenuEntry("beta.txt");
  ASSERT_TRUE(beta) << testing::PrintToString(fm_.ShownMenuEntries());
  ASSERT_TRUE(fm_.Activate(beta));
  EXPECT_TRUE(JournalGets("open " + (folder_ / "beta.txt").string()));
  EXPECT_TRUE(fm_.Runs());
}

// A service that answers nothing (a plug-in hangs in it): the file manager's own menu still
// opens, without the item, and the file manager goes on. (A file not clicked before: the
// folder's menu, asked for as the window opened, may still be the one read then.)
TEST_P(Extension, AServiceThatDoesNotAnswerLeavesTheMenuWithoutTheItem) {
  pid_t service = ServicePid();
  ASSERT_GT(service, 0);
  kill(service, SIGSTOP);
  auto start = std::chrono::steady_clock::now();
  bool opened = fm_.OpenItemMenu("zeta.txt");
  // The extension's 200 ms and the file manager's own time: far less than D-Bus's 25-second
  // default, which an extension ignoring its timeout would wait.
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The file managers make the extension's items before they show their menu.
  bool withItem = bool(fm_.ShownMenuEntry("Vantorel"));
  fm_.CloseMenu();
  bool runs = fm_.Runs();
  kill(service, SIGCONT);
  EXPECT_TRUE(opened) << "no menu";
  EXPECT_LT(waited, 10.0) << "the menu took " << waited << " s to open";
  EXPECT_FALSE(withItem);
  EXPECT_TRUE(runs);
}

// A service that answers late (starting, or busy with a big folder): the item is missing from
// the menu that could not wait, and there at the next right-click on the same selection, the
// answer having come meanwhile. (Nautilus asks only when the selection changes: it must be
// told the items changed.)
TEST_P(Extension, AnAnswerThatCameLateIsThereAtTheNextRightClick) {
  pid_t service = ServicePid();
  ASSERT_GT(service, 0);
  kill(service, SIGSTOP);
  bool opened = fm_.OpenItemMenu("zeta.txt");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  fm_.CloseMenu();
  kill(service, SIGCONT);
  ASSERT_TRUE(opened) << "no menu";
  std::this_thread::sleep_for(std::chrono::seconds(2));
  Node item;
  for (int attempt = 0; attempt < 3 && !item; ++attempt) {
    if (!fm_.OpenItemMenu("zeta.txt")) continue;
    item = fm_.WaitForMenuEntry("Vantorel", 5);
    if (!item) fm_.CloseMenu();
  }
  EXPECT_TRUE(item) << testing::PrintToString(fm_.ShownMenuEntries());
  EXPECT_TRUE(fm_.Runs());
}

// Ctrl held while choosing is Command: the document's information shows (the service's own
// window) instead of the document opening.
TEST_P(Extension, ChoosingWithCtrlHeldShowsTheDocumentsInformation) {
  if (!GetParam().kind.menuPlacesOnScreen)
    GTEST_SKIP() << "a GTK 4 pop-over's entries can be neither Ctrl-clicked (they have no place "
                    "on the screen through AT-SPI) nor chosen with Ctrl+Return";
  Node item = OpenWithItem([&] { return fm_.OpenBackgroundMenu("beta.txt"); });
  ASSERT_TRUE(item) << testing::PrintToString(fm_.ShownMenuEntries());
  ASSERT_TRUE(fm_.Activate(item));
  Node beta = fm_.WaitForMenuEntry("beta.txt");
  ASSERT_TRUE(beta) << testing::PrintToString(fm_.ShownMenuEntries());
  // Ctrl stays down until the window shows: a busy file manager reads it late.
  screentest::RunTool({"xdotool", "keydown", "ctrl"});
  bool chosen = fm_.Activate(beta);
  Node info;
  if (chosen)
    info = screentest::fm::WaitFor(
        [] { return screentest::atspi::ServiceWindow("Item Information"); }, 60);
  screentest::RunTool({"xdotool", "keyup", "ctrl"});
  ASSERT_TRUE(chosen);
  std::vector<std::string> frames;
  for (const Node& window : screentest::atspi::Application("vantorel-desktop").Children())
    frames.push_back(window.Name());
  EXPECT_TRUE(info) << "no information window: " << testing::PrintToString(frames);
  for (const auto& line : JournalLines())
    EXPECT_NE(line, "open " + (folder_ / "beta.txt").string());
  EXPECT_TRUE(fm_.Runs());
}

INSTANTIATE_TEST_SUITE_P(FileManagers, Extension,
                         testing::ValuesIn(vantorel::hosts::test::FileManagerCases()),
                         vantorel::hosts::test::CaseName<testing::TestParamInfo<FileManagerCase>>);

// A subfolder with more items than the extension reads ahead still leads to its items: the GTK
// file managers build their menu whole, so there it is an item that opens the service's own
// pop-up of the folder (an empty submenu would lead nowhere); Dolphin fills its submenu as it
// is pointed at. A choice there is carried out.
class ExtensionWithABigFolder : public Extension {
 protected:
  void MakeMoreItems() override {
    fs::create_directories(folder_ / "Many");
    for (int i = 0; i < 400; ++i)
      tb::test::WriteText(folder_ / "Many" / ("file " + std::to_string(i)), "x");
  }
};

TEST_P(ExtensionWithABigFolder, AFolderPastTheBudgetStillLeadsToItsItems) {
  Node item = OpenWithItem([&] { return fm_.OpenBackgroundMenu("beta.txt"); });
  ASSERT_TRUE(item) << testing::PrintToString(fm_.ShownMenuEntries());
  ASSERT_TRUE(fm_.OpenSubmenu(item));
  Node many = fm_.WaitForMenuEntry("Many");
  ASSERT_TRUE(many) << testing::PrintToString(fm_.ShownMenuEntries());
  Node first;
  if (GetParam().kind.name == "Dolphin") {
    // Read as it shows: on a loaded machine the pointing may come before the submenu can
    // show, and the person points elsewhere and back.
    for (int attempt = 0; attempt < 4 && !first; ++attempt) {
      if (attempt > 0) fm_.OpenSubmenu(fm_.ShownMenuEntry("Inner"));
      ASSERT_TRUE(fm_.OpenSubmenu(many));
      first = fm_.WaitForMenuEntry("file 0", 15);
    }
  } else {
    ASSERT_TRUE(fm_.Activate(many));
    first =
        screentest::fm::WaitFor([] { return screentest::atspi::ServiceMenuEntry("file 0"); }, 60);
  }
  ASSERT_TRUE(first) << "the folder's items are nowhere: "
                     << testing::PrintToString(fm_.ShownMenuEntries());
  if (GetParam().kind.name == "Dolphin") {
    ASSERT_TRUE(fm_.Activate(first));
  } else {  // the service's own menu, on the screen whatever the file manager's menus are
    int x = 0, y = 0;
    ASSERT_TRUE(first.Center(&x, &y));
    screentest::Click(x, y, 1);
  }
  EXPECT_TRUE(JournalGets("open " + (folder_ / "Many" / "file 0").string()));
  EXPECT_TRUE(fm_.Runs());
}

INSTANTIATE_TEST_SUITE_P(FileManagers, ExtensionWithABigFolder,
                         testing::ValuesIn(vantorel::hosts::test::FileManagerCases()),
                         vantorel::hosts::test::CaseName<testing::TestParamInfo<FileManagerCase>>);

// The file managers ask for their items ahead of the click (Nautilus on every selection change),
// for a file's menu and the background's in turn, ask again before activating (Caja), and
// activate long after asking: whatever came between, a choice does what its label said.
enum class Before { pause, otherMenus, selectionAwayAndBack, serviceQuit };

struct ChoiceCase {
  const char* name;
  bool fromFolderItem;  // the menu of the folder item "Inner" (else the folder's background)
  Before before;        // what happens between the menu's showing and the choice
};

const ChoiceCase kChoiceCases[] = {
    {"ItemMenuAfterAPause", true, Before::pause},
    {"BackgroundAfterAnItemsMenu", false, Before::otherMenus},
    {"ItemMenuAfterTheSelectionMovedAwayAndBack", true, Before::selectionAwayAndBack},
    {"ItemMenuAfterTheServiceQuit", true, Before::serviceQuit},
};

void PrintTo(const ChoiceCase& c, std::ostream* out) {
  *out << c.name;
}

class ExtensionChoice
    : public FileManagerWithExtension,
      public testing::WithParamInterface<std::tuple<FileManagerCase, ChoiceCase>> {
 protected:
  const FileManagerCase& Manager() const override { return std::get<0>(GetParam()); }
};

TEST_P(ExtensionChoice, AChoiceDoesWhatItsLabelSaid) {
  const ChoiceCase& c = std::get<1>(GetParam());
  auto open = [&] {
    return c.fromFolderItem ? fm_.OpenItemMenu("Inner") : fm_.OpenBackgroundMenu("beta.txt");
  };
  if (c.before == Before::otherMenus) {
    EXPECT_TRUE(OpenWithItem([&] { return fm_.OpenItemMenu("Inner"); }));
    fm_.CloseMenu();
  }
  if (c.before == Before::selectionAwayAndBack) {
    EXPECT_TRUE(OpenWithItem([&] { return fm_.OpenItemMenu("Inner"); }));
    fm_.CloseMenu();
    EXPECT_TRUE(fm_.OpenItemMenu("zeta.txt"));
    fm_.CloseMenu();
  }
  Node item = OpenWithItem(open);
  ASSERT_TRUE(item) << testing::PrintToString(fm_.ShownMenuEntries());
  if (c.before == Before::pause) std::this_thread::sleep_for(std::chrono::seconds(2));
  if (c.before == Before::serviceQuit) {
    pid_t service = ServicePid();
    kill(service, SIGTERM);
    ASSERT_TRUE(ServiceBecomes([](pid_t pid) { return pid == 0; }));
  }
  std::string name = c.fromFolderItem ? "deep.txt" : "beta.txt";
  // A submenu read as it shows (Dolphin) may come before the service that quit is back: the
  // person points elsewhere and back, as the extension's dimmed row asks.
  Node document;
  for (int attempt = 0; attempt < 12 && !document; ++attempt) {
    ASSERT_TRUE(fm_.OpenSubmenu(item));
    document = fm_.WaitForMenuEntry(name, attempt < 11 ? 5 : 30);
    if (!document) {
      if (Node other = fm_.ShownMenuEntry(c.fromFolderItem ? Manager().folderEntry
                                                           : Manager().backgroundEntry))
        fm_.OpenSubmenu(other);
    }
  }
  ASSERT_TRUE(document) << testing::PrintToString(fm_.ShownMenuEntries());
  ASSERT_TRUE(fm_.Activate(document));
  fs::path path = c.fromFolderItem ? folder_ / "Inner" / "deep.txt" : folder_ / "beta.txt";
  EXPECT_TRUE(JournalGets("open " + path.string()));
  EXPECT_EQ(JournalLines().size(), 1u) << testing::PrintToString(JournalLines());
  EXPECT_TRUE(fm_.Runs());
}

INSTANTIATE_TEST_SUITE_P(
    FileManagers, ExtensionChoice,
    testing::Combine(testing::ValuesIn(vantorel::hosts::test::FileManagerCases()),
                     testing::ValuesIn(kChoiceCases)),
    [](const auto& info) {
      return std::get<0>(info.param).kind.name + "_" + std::get<1>(info.param).name;
    });

// The file managers as Wayland clients of a compositor with no X server anywhere: the item in
// the menus of a file and of the folder's background, and a document chosen from its submenu
// opens. Only the compositor knows where a menu is on a Wayland screen: menus are driven with
// the keyboard, as a person may.
class ExtensionOnWayland : public Extension {
 protected:
  std::string StartScreen() override {
    if (!GetParam().waylandClient)
      return GetParam().kind.name +
             " draws on an X server only; on a Wayland desktop it runs through Xwayland, which "
             "this screen leaves out";
    return wayland_.Start();
  }
  void StopScreen() override { wayland_.Stop(); }
  screentest::fm::FileManagerKind Driven(const screentest::fm::FileManagerKind& kind) override {
    screentest::fm::FileManagerKind driven = kind;
    driven.menuPlacesOnScreen = false;
    return driven;
  }

  screentest::WaylandScreen wayland_;
};

TEST_P(ExtensionOnWayland, TheItemIsInTheMenusAndADocumentChosenOpens) {
  ASSERT_EQ(getenv("DISPLAY"), nullptr);
  EXPECT_TRUE(OpenWithItem([&] { return fm_.OpenItemMenu("beta.txt"); }))
      << "file: " << testing::PrintToString(fm_.ShownMenuEntries());
  fm_.CloseMenu();
  Node item = OpenWithItem([&] { return fm_.OpenBackgroundMenu("beta.txt"); });
  ASSERT_TRUE(item) << "background: " << testing::PrintToString(fm_.ShownMenuEntries());
  ASSERT_TRUE(fm_.OpenSubmenu(item));
  Node beta = fm_.WaitForMenuEntry("beta.txt");
  ASSERT_TRUE(beta) << testing::PrintToString(fm_.ShownMenuEntries());
  wayland_.Screenshot(GetParam().kind.name + "-wayland-menu.png");
  ASSERT_TRUE(fm_.Activate(beta));
  EXPECT_TRUE(JournalGets("open " + (folder_ / "beta.txt").string()));
  EXPECT_TRUE(fm_.Runs());
}

// Ctrl held while choosing with the keyboard is Command in a Qt menu: the document's
// information shows in the service's window on the Wayland screen.
TEST_P(ExtensionOnWayland, CtrlReturnOnADocumentShowsItsInformation) {
  if (GetParam().kind.name != "Dolphin")
    GTEST_SKIP() << "GTK's menus take Return with no modifier only; on Wayland Ctrl-choosing in "
                    "a GTK menu is tested in Thunar, with a Ctrl-click";
  Node item = OpenWithItem([&] { return fm_.OpenBackgroundMenu("beta.txt"); });
  ASSERT_TRUE(item) << testing::PrintToString(fm_.ShownMenuEntries());
  ASSERT_TRUE(fm_.OpenSubmenu(item));
  Node beta = fm_.WaitForMenuEntry("beta.txt");
  ASSERT_TRUE(beta) << testing::PrintToString(fm_.ShownMenuEntries());
  ASSERT_TRUE(screentest::fm::FileManager::SelectByKeys(beta));
  wayland_.KeyDown("ctrl");
  screentest::PressKey("Return");
  Node info = screentest::fm::WaitFor(
      [] { return screentest::atspi::ServiceWindow("Item Information"); }, 60);
  wayland_.KeyUp("ctrl");
  EXPECT_TRUE(info) << "no information window; journal: " << testing::PrintToString(JournalLines());
  for (const auto& line : JournalLines())
    EXPECT_NE(line, "open " + (folder_ / "beta.txt").string());
  EXPECT_TRUE(fm_.Runs());
}

INSTANTIATE_TEST_SUITE_P(FileManagers, ExtensionOnWayland,
                         testing::ValuesIn(vantorel::hosts::test::FileManagerCases()),
                         vantorel::hosts::test::CaseName<testing::TestParamInfo<FileManagerCase>>);

}  // namespace
