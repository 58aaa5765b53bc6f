// The Finder's delete and copy requests as the browser shows them on a real X server: the folder
// windows re-read what changed, a copy is selected where it lands, and a line in the window
// tells the person what came of the request, or why it failed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <Files.h>
#include <HostProcesses.h>
#include <MacErrors.h>
#include <ScreenDriver.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "desktop/browser/browser.h"
#include "desktop/browser/finder_view.h"
#include "desktop/cmm/menu_tracking.h"
#include "desktop/finder_service/finder.h"
#include "finder/finder_requests.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/screen_fixture.h"

namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;

// One Finder request on a file of folder A and what the browser must show for it; `error` is
// compared with the flag that the browser's Message hands back beside the text.
struct RequestCase {
  const char* name;
  bool copy;            // else delete
  const char* item;     // in folder A
  const char* shownIn;  // the window telling the result: "A" or "B"
  const char* message;
  bool error;
};

// Each request is covered by one case that succeeds and one that fails: copying taken.txt fails
// because the test puts a file of that name in B first, and deleting locked.txt fails because the
// test locks it before the request.
const RequestCase kCases[] = {
    {"DeleteMovesToTheTrash", false, "doomed.txt", "A",
     "Moved \u201Cdoomed.txt\u201D to the Trash.", false},
    {"CopyLandsSelected", true, "report.txt", "B", "Copied \u201Creport.txt\u201D.", false},
    {"CopyOntoATakenName", true, "taken.txt", "B",
     "Could not copy \u201Ctaken.txt\u201D: an item with that name is already there.", true},
    {"DeleteALockedItem", false, "locked.txt", "A",
     "Could not move \u201Clocked.txt\u201D to the Trash: it is locked.", true},
};

// gtest prints a parameter through this overload, so a failing case shows its name.
void PrintTo(const RequestCase& c, std::ostream* os) {
  *os << c.name;
}

class FinderResults : public tb::test::PluginFixture,
                      public ::testing::WithParamInterface<RequestCase> {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    setenv("XDG_DATA_HOME", (root() / "data").c_str(), 1);  // a private Trash
    std::string why = screen_.Start();
    if (!why.empty()) GTEST_SKIP() << "no screen for GTK: " << why;
    // The GTK driver goes in before the browser is made, and TearDown takes it out only after the
    // browser is reset.
    tb::drivers::SetScreenDriver(driver_.get());
    // The process registers as the Finder so that the requests the test sends through the Finder
    // calls reach these handlers, which pass their results to the browser's windows through the
    // callbacks.
    ASSERT_EQ(tb::processes::RegisterCurrentProcess('FNDR', 'MACS', "Finder", {}, 0), noErr);
    ASSERT_EQ(desktop::finder::InstallHandlers(), noErr);
    browser_ = std::make_unique<desktop::browser::Browser>(tracking_, *driver_);
    desktop::finder::SetCallbacks(desktop::browser::ShowRequestsIn(*browser_, {}));
  }
  void TearDown() override {
    // Callbacks and handlers go first, in reverse order of SetUp, so no request result reaches a
    // browser that is being destroyed.
    desktop::finder::SetCallbacks({});
    desktop::finder::RemoveHandlers();
    browser_.reset();  // its windows go while the display is there
    tb::drivers::SetScreenDriver(nullptr);
    screen_.Stop();
    PluginFixture::TearDown();
  }

  // The names the folder's window lists.
  std::vector<std::string> Names(const fs::path& folder) {
    // Reads the icon view's model row by row, from the column the view shows as text; a folder
    // with no window gives an empty list, a null name gives an empty string, and each copied
    // string is freed with g_free.
    std::vector<std::string> names;
    GtkWidget* view = browser_->IconView(folder.string());
    if (!view) return names;
    GtkTreeModel* model = gtk_icon_view_get_model(GTK_ICON_VIEW(view));
    GtkTreeIter iter;
    for (bool ok = gtk_tree_model_get_iter_first(model, &iter); ok;
         ok = gtk_tree_model_iter_next(model, &iter)) {
      gchar* name = nullptr;
      gtk_tree_model_get(model, &iter, gtk_icon_view_get_text_column(GTK_ICON_VIEW(view)), &name,
                         -1);
      names.push_back(name ? name : "");
      g_free(name);
    }
    return names;
  }

  screentest::Screen screen_;
  std::unique_ptr<tb::drivers::gtk::Driver> driver_ = std::make_unique<tb::drivers::gtk::Driver>();
  desktop::cmm::ContextualMenuHost host_;
  // Built from host_, so host_ must be declared above it: members are initialised in the order
  // they are declared.
  desktop::cmm::MenuTracking tracking_{host_};
  std::unique_ptr<desktop::browser::Browser> browser_;
};

TEST_P(FinderResults, TheWindowsReReadAndTellWhatCameOfIt) {
  const RequestCase& c = GetParam();
  fs::path tree = disk() / "Users" / "Shared" / "Tree";
  for (const char* name : {"doomed.txt", "locked.txt", "report.txt", "taken.txt"})
    MakeFile("Users/Shared/Tree/A/" + std::string(name), name);
  MakeFile("Users/Shared/Tree/B/taken.txt", "already here");
  FSSpec locked = SpecOf(tree / "A" / "locked.txt");
  ASSERT_EQ(FSpSetFLock(&locked), noErr);
  browser_->Open((tree / "A").string());
  browser_->Open((tree / "B").string());
  // The item must be listed before the request, or its absence afterwards would prove nothing.
  ASSERT_THAT(Names(tree / "A"), Contains(c.item));

  FSSpec item = SpecOf(tree / "A" / c.item);
  AEDescList& items = Context({item});
  if (c.copy) {
    FSSpec destination = SpecOf(tree / "B");
    CopyWithFinder(&items, &destination);
  } else {
    DeleteWithFinder(&items);
  }
  fs::path shownIn = tree / c.shownIn;
  // Waits until the window named by the case shows any message, then checks its exact text and
  // error flag.
  ASSERT_TRUE(screentest::PumpUntil([&] { return !browser_->Message(shownIn.string()).empty(); }));
  bool error = false;
  EXPECT_EQ(browser_->Message(shownIn.string(), &error), c.message);
  EXPECT_EQ(error, c.error);

  // Only a successful delete takes the item out of A. For example, DeleteALockedItem has copy
  // false and error true, so deleted is false and A must still list locked.txt exactly once.
  bool deleted = !c.copy && !c.error;
  EXPECT_EQ(fs::exists(tree / "A" / c.item), !deleted);
  auto listed = Names(tree / "A");
  EXPECT_EQ(std::count(listed.begin(), listed.end(), c.item), deleted ? 0 : 1);
  // A successful copy must be listed in B and be the only selected item there.
  if (c.copy && !c.error) {
    EXPECT_THAT(Names(tree / "B"), Contains(c.item));
    EXPECT_THAT(browser_->Selected((tree / "B").string()), ElementsAre(c.item));
  }
  // The other window has nothing to say.
  fs::path other = tree / (std::string(c.shownIn) == "A" ? "B" : "A");
  EXPECT_EQ(browser_->Message(other.string()), "");
}

// Each test instance takes its case's name, for example
// Requests/FinderResults.TheWindowsReReadAndTellWhatCameOfIt/CopyLandsSelected.
INSTANTIATE_TEST_SUITE_P(Requests, FinderResults, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
