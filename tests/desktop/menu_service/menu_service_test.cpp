// The menu service as the file managers' extensions use it: over a private session bus that
// starts the built service on demand, through the extensions' own client.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "desktop/browser/browser.h"
#include "tests/support/menu_service_fixture.h"

namespace {

namespace fs = std::filesystem;
using vantorel::hosts::MenuItem;
using vantorel::hosts::PlainLabel;

class MenuService : public tb::test::MenuServiceFixture {
 protected:
  void SetUp() override {
    MenuServiceFixture::SetUp();
    // Made in an order unrelated to the catalog's.
    for (const char* name : {"zeta.txt", "Alpha.txt", "my_notes.txt", "beta.txt"})
      tb::test::WriteText(folder_ / name, name);
    fs::create_directories(folder_ / "Inner");
    tb::test::WriteText(folder_ / "Inner" / "deep.txt", "deep");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
  }

  // Whether the menu's object has left the bus (waiting a minute at most).
  bool MenuGone(const std::string& menu) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
      GVariant* reply = g_dbus_connection_call_sync(
          bus_.connection(), "org.vantorel.Menus", menu.c_str(), "com.canonical.dbusmenu",
          "GetLayout", g_variant_new("(iias)", 0, 0, nullptr), nullptr, G_DBUS_CALL_FLAGS_NONE,
          20000, nullptr, nullptr);
      if (!reply) return true;
      g_variant_unref(reply);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // The plug-in's submenu of a menu opened on the folder.
  MenuItem OpenPluginMenu(uint32_t depth, uint32_t budget, uint32_t modifiers = 0) {
    MenuItem root;
    EXPECT_TRUE(client_->Open({folder_.string()}, modifiers, depth, budget, &root));
    const MenuItem* plugin = Child(root, "Vantorel");
    EXPECT_NE(plugin, nullptr) << "no plug-in item";
    return plugin ? *plugin : MenuItem{};
  }
};

// The folder's items in the order the File Manager's indexed enumeration gives them, as the
// plug-in lists them; a subfolder's items already read two levels down.
TEST_F(MenuService, FolderMenuListsItsItemsInCatalogOrder) {
  StartBus();
  MenuItem plugin = OpenPluginMenu(2, 1000);
  std::vector<std::string> expected;
  for (const auto& entry : desktop::browser::ListFolder(folder_.string()))
    expected.push_back(entry.name);
  ASSERT_EQ(expected.size(), 5u);
  std::vector<std::string> listed;
  for (const auto& item : plugin.children)
    if (std::find(expected.begin(), expected.end(), PlainLabel(item.label)) != expected.end())
      listed.push_back(PlainLabel(item.label));
  EXPECT_EQ(listed, expected);
  const MenuItem* inner = Child(plugin, "Inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_TRUE(inner->submenu);
  ASSERT_EQ(inner->children.size(), 1u);
  EXPECT_EQ(PlainLabel(inner->children[0].label), "deep.txt");
}

// What the client reads of each item: mnemonics escaped, disabled items, separators, icons.
TEST_F(MenuService, ItemsCarryLabelsStatesSeparatorsAndIcons) {
  StartBus();
  MenuItem plugin = OpenPluginMenu(1, 1000);
  const MenuItem* notes = Child(plugin, "my_notes.txt");
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->label, "my__notes.txt");
  EXPECT_TRUE(notes->enabled);
  ASSERT_FALSE(notes->iconFile.empty());
  std::ifstream icon(notes->iconFile, std::ios::binary);
  char magic[4] = {};
  icon.read(magic, 4);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  bool separator = false, disabled = false;
  for (const auto& item : plugin.children) {
    separator |= item.separator;
    disabled |= !item.separator && !item.enabled;
  }
  EXPECT_TRUE(separator);
  EXPECT_TRUE(disabled) << "the plug-in's section titles are disabled items";
}

struct FillCase {
  const char* name;
  uint32_t depth;
  uint32_t budget;  // 0: just too small for the subfolder's items
  bool innerFilled;
};

class MenuServiceFill : public MenuService, public ::testing::WithParamInterface<FillCase> {};

// A submenu beyond the depth or the budget is left empty, and filled when pointed at.
TEST_P(MenuServiceFill, FillsUpFrontToDepthAndBudgetThenWhenPointedAt) {
  StartBus();
  MenuItem first = OpenPluginMenu(2, 1000);
  size_t upToInner = first.children.size() + 1;  // the plug-in's item and its submenu's items
  uint32_t budget = GetParam().budget ? GetParam().budget : static_cast<uint32_t>(upToInner);
  MenuItem plugin = OpenPluginMenu(GetParam().depth, budget);
  const MenuItem* inner = Child(plugin, "Inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_TRUE(inner->submenu);
  EXPECT_EQ(!inner->children.empty(), GetParam().innerFilled);
  MenuItem pointed;
  ASSERT_TRUE(client_->Expand(inner->id, &pointed));
  ASSERT_EQ(pointed.children.size(), 1u);
  EXPECT_EQ(PlainLabel(pointed.children[0].label), "deep.txt");
}

const FillCase kFillCases[] = {
    {"TwoLevels", 2, 1000, true},
    {"OneLevel", 1, 1000, false},
    {"BudgetTooSmall", 2, 0, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, MenuServiceFill, ::testing::ValuesIn(kFillCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ChoiceCase {
  const char* name;
  uint32_t modifiers;
  bool opens;  // Command alone shows the item's information instead
};

class MenuServiceChoice : public MenuService, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(MenuServiceChoice, ChoosingADocumentCarriesOutItsCommandWithTheModifiers) {
  StartBus();
  MenuItem plugin = OpenPluginMenu(2, 1000);
  const MenuItem* beta = Child(plugin, "beta.txt");
  ASSERT_NE(beta, nullptr);
  std::string menu = client_->menuPath();
  client_->Choose(menu, beta->id, GetParam().modifiers);
  std::string opened = "open " + (folder_ / "beta.txt").string();
  if (GetParam().opens) {
    EXPECT_TRUE(JournalGets(opened));
  } else {
    // The next request is served after the choice: by then the journal would have the line.
    MenuItem again;
    ASSERT_TRUE(client_->Open({folder_.string()}, 0, 1, 1000, &again));
    for (const auto& line : JournalLines()) EXPECT_NE(line, opened);
  }
  // The chosen menu is over: its object leaves the bus.
  EXPECT_TRUE(MenuGone(menu));
}

const ChoiceCase kChoiceCases[] = {
    {"Plain", 0, true},
    {"Shift", vantorel::hosts::kShift, true},
    {"Command", vantorel::hosts::kCommand, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, MenuServiceChoice, ::testing::ValuesIn(kChoiceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One click asked about several times (Thunar asks three times) opens one menu.
TEST_F(MenuService, TheSameQuestionWithinASecondGetsTheSameMenu) {
  StartBus();
  MenuItem first, again, other;
  ASSERT_TRUE(client_->Open({folder_.string()}, 0, 2, 1000, &first));
  std::string menu = client_->menuPath();
  ASSERT_TRUE(client_->Open({folder_.string()}, 0, 2, 1000, &again));
  EXPECT_EQ(client_->menuPath(), menu);
  EXPECT_EQ(again.children.size(), first.children.size());
  ASSERT_TRUE(client_->Open({folder_.string()}, vantorel::hosts::kShift, 2, 1000, &other));
  EXPECT_NE(client_->menuPath(), menu) << "other modifiers make another menu";
}

TEST_F(MenuService, AMissingItemGetsNoMenuAndTheServiceGoesOn) {
  StartBus();
  MenuItem root;
  EXPECT_FALSE(client_->Open({(folder_ / "gone").string()}, 0, 2, 1000, &root));
  EXPECT_TRUE(client_->Open({folder_.string()}, 0, 2, 1000, &root));
}

// A service that died (a plug-in crashed it) is started again by the next request.
TEST_F(MenuService, AKilledServiceComesBackOnTheNextRequest) {
  StartBus();
  MenuItem root;
  ASSERT_TRUE(client_->Open({folder_.string()}, 0, 2, 1000, &root));
  pid_t first = ServicePid();
  ASSERT_GT(first, 0);
  kill(first, SIGKILL);
  ASSERT_TRUE(ServiceBecomes([&](pid_t pid) { return pid != first; }));
  // Another file manager's client: this one would hand back its last menu for a second.
  vantorel::hosts::MenuClient next(bus_.connection(), 20000);
  ASSERT_TRUE(next.Open({folder_.string()}, 0, 2, 1000, &root));
  EXPECT_GT(ServicePid(), 0);
  EXPECT_NE(ServicePid(), first);
  EXPECT_NE(Child(root, "Vantorel"), nullptr);
}

// A service that does not answer costs the file manager its timeout, no more.
TEST_F(MenuService, AnUnansweringServiceCostsTheClientItsTimeout) {
  StartBus();
  MenuItem root;
  ASSERT_TRUE(client_->Open({folder_.string()}, 0, 2, 1000, &root));
  pid_t service = ServicePid();
  ASSERT_GT(service, 0);
  kill(service, SIGSTOP);
  vantorel::hosts::MenuClient impatient(bus_.connection(), 200);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(impatient.Open({folder_.string()}, 0, 2, 1000, &root));
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  kill(service, SIGCONT);
  EXPECT_LT(waited, 1.0) << "the client waited " << waited << " s";
}

// A request that runs past its time (a plug-in that hangs) ends the service, not the client.
TEST_F(MenuService, ARequestRunningTooLongEndsTheService) {
  setenv("VANTOREL_MENU_REQUEST_SECONDS", "0.001", 1);
  StartBus();
  MenuItem root;
  EXPECT_FALSE(client_->Open({folder_.string()}, 0, 2, 1000, &root));
  EXPECT_TRUE(ServiceBecomes([](pid_t pid) { return pid == 0; })) << "the service still runs";
}

// Unused, the service ends; the next request starts it again.
TEST_F(MenuService, AnIdleServiceEnds) {
  setenv("VANTOREL_MENU_IDLE_SECONDS", "1", 1);
  StartBus();
  MenuItem root;
  ASSERT_TRUE(client_->Open({folder_.string()}, 0, 2, 1000, &root));
  EXPECT_TRUE(ServiceBecomes([](pid_t pid) { return pid == 0; })) << "the service still runs";
  EXPECT_TRUE(client_->Open({folder_.string()}, 0, 2, 1000, &root));
}

// Waiting for requests, the service sleeps: under one wake-up a second.
TEST_F(MenuService, AnIdleServiceSleeps) {
  StartBus();
  MenuItem root;
  ASSERT_TRUE(client_->Open({folder_.string()}, 0, 2, 1000, &root));
  pid_t service = ServicePid();
  ASSERT_GT(service, 0);
  auto switches = [service] {
    std::ifstream in("/proc/" + std::to_string(service) + "/status");
    long total = 0;
    for (std::string line; std::getline(in, line);) {
      if (line.starts_with("voluntary_ctxt_switches:") ||
          line.starts_with("nonvoluntary_ctxt_switches:"))
        total += std::stol(line.substr(line.find(':') + 1));
    }
    return total;
  };
  std::this_thread::sleep_for(std::chrono::seconds(1));  // settled
  long before = switches();
  std::this_thread::sleep_for(std::chrono::seconds(5));
  long woken = switches() - before;
  EXPECT_LT(woken, 5) << woken << " wake-ups in 5 s";
}

}  // namespace
