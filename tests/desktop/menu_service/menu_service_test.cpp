// The menu service as the file managers' extensions use it: over a private session bus that
// starts the built service on demand, through the extensions' own client.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>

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
  MenuItem root;
  ASSERT_TRUE(client_->Open({folder_.string()}, 0, 2, 1000, &root));
  const MenuItem* beta = Child(*Child(root, "Vantorel"), "beta.txt");
  ASSERT_NE(beta, nullptr);
  ASSERT_TRUE(ChooseIn({{folder_.string()}, 0}, root, beta->id, GetParam().modifiers));
  // The Finder carries out requests in order: once a later choice's document opened, whatever
  // the first one did is in the journal.
  const MenuItem* zeta = Child(*Child(root, "Vantorel"), "zeta.txt");
  ASSERT_TRUE(ChooseIn({{folder_.string()}, 0}, root, zeta->id, 0));
  ASSERT_TRUE(JournalGets("open " + (folder_ / "zeta.txt").string()));
  std::string opened = "open " + (folder_ / "beta.txt").string();
  std::vector<std::string> lines = JournalLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), opened), GetParam().opens ? 1 : 0)
      << testing::PrintToString(lines);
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

// File managers ask ahead of the click and for several menus at once: a choice from a menu
// asked for before others does what its item said, whether it names the item by the question
// and steps (as the GTK file managers' items do) or by the menu's id (as DBusMenu clients do),
// and the two menus' items at the same place each do their own thing.
struct InterleavedCase {
  const char* name;
  bool byEvent;  // DBusMenu's Event "clicked" on the menu's own path
};

class MenuServiceInterleaved : public MenuService,
                               public ::testing::WithParamInterface<InterleavedCase> {};

TEST_P(MenuServiceInterleaved, AChoiceFromAnEarlierMenuDoesWhatItsItemSaid) {
  // The same places in two folders' submenus, other documents.
  fs::create_directories(folder_ / "Other");
  for (const char* name : {"zeta.txt", "Alpha.txt", "my_notes.txt", "beta.txt"})
    tb::test::WriteText(folder_ / "Other" / (std::string("other-") + name), name);
  StartBus();
  vantorel::hosts::MenuClient fileMenus(bus_.connection(), 20000);
  MenuItem ofFolder, ofOther;
  ASSERT_TRUE(client_->Open({folder_.string()}, 0, 2, 1000, &ofFolder));
  std::string folderMenu = client_->menuPath(), service = client_->serviceName();
  ASSERT_TRUE(fileMenus.Open({(folder_ / "Other").string()}, 0, 2, 1000, &ofOther));
  const MenuItem* beta = Child(*Child(ofFolder, "Vantorel"), "beta.txt");
  const MenuItem* otherBeta = Child(*Child(ofOther, "Vantorel"), "other-beta.txt");
  ASSERT_TRUE(beta && otherBeta);
  ASSERT_EQ(vantorel::hosts::StepsTo(ofFolder, beta->id).back().index,
            vantorel::hosts::StepsTo(ofOther, otherBeta->id).back().index);
  auto choose = [&](const std::string& folder, const std::string& menu, const MenuItem& root,
                    int32_t id) {
    if (!GetParam().byEvent) return ChooseIn({{folder}, 0}, root, id, 0);
    GVariant* reply = g_dbus_connection_call_sync(
        bus_.connection(), service.c_str(), menu.c_str(), "com.canonical.dbusmenu", "Event",
        g_variant_new("(isvu)", id, "clicked", g_variant_new_uint32(0), 0u), nullptr,
        G_DBUS_CALL_FLAGS_NO_AUTO_START, 20000, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
    return reply != nullptr;
  };
  // Chosen from the first menu after the second was opened, then from the second.
  ASSERT_TRUE(choose(folder_.string(), folderMenu, ofFolder, beta->id));
  EXPECT_TRUE(JournalGets("open " + (folder_ / "beta.txt").string()));
  ASSERT_TRUE(choose((folder_ / "Other").string(), fileMenus.menuPath(), ofOther, otherBeta->id));
  EXPECT_TRUE(JournalGets("open " + (folder_ / "Other" / "other-beta.txt").string()));
  EXPECT_EQ(JournalLines().size(), 2u) << testing::PrintToString(JournalLines());
}

const InterleavedCase kInterleavedCases[] = {{"ByQuestionAndSteps", false}, {"ByEvent", true}};
INSTANTIATE_TEST_SUITE_P(Cases, MenuServiceInterleaved, ::testing::ValuesIn(kInterleavedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An item read from a service that has quit since (idle, or killed) is chosen by the next one.
TEST_F(MenuService, AChoiceAfterTheServiceEndedIsCarriedOutByTheNextOne) {
  StartBus();
  MenuItem root;
  ASSERT_TRUE(client_->Open({folder_.string()}, 0, 2, 1000, &root));
  const MenuItem* zeta = Child(*Child(root, "Vantorel"), "zeta.txt");
  ASSERT_NE(zeta, nullptr);
  pid_t first = ServicePid();
  kill(first, SIGKILL);
  ASSERT_TRUE(ServiceBecomes([](pid_t pid) { return pid == 0; }));
  ASSERT_TRUE(ChooseIn({{folder_.string()}, 0}, root, zeta->id, 0));
  EXPECT_TRUE(JournalGets("open " + (folder_ / "zeta.txt").string()));
  EXPECT_EQ(JournalLines().size(), 1u) << testing::PrintToString(JournalLines());
  EXPECT_NE(ServicePid(), first);
}

// The folder changed since its menu was read: an item moved by another is still found by its
// text; one that is gone is refused, and nothing else is chosen in its place.
TEST_F(MenuService, AChoiceFindsItsItemAgainOrSaysItIsGone) {
  StartBus();
  MenuItem root;
  vantorel::hosts::Question question{{folder_.string()}, 0};
  ASSERT_TRUE(client_->Open(question.paths, 0, 2, 1000, &root));
  const MenuItem* zeta = Child(*Child(root, "Vantorel"), "zeta.txt");
  const MenuItem* beta = Child(*Child(root, "Vantorel"), "beta.txt");
  ASSERT_TRUE(zeta && beta);
  tb::test::WriteText(folder_ / "aaa-first.txt", "moves the others down");
  fs::remove(folder_ / "beta.txt");
  // Another click meanwhile: the service's live menu is another one.
  MenuItem other;
  vantorel::hosts::MenuClient second(bus_.connection(), 20000);
  ASSERT_TRUE(second.Open({(folder_ / "Inner").string()}, 0, 1, 1000, &other));
  std::string why;
  EXPECT_FALSE(ChooseIn(question, root, beta->id, 0, &why));
  EXPECT_NE(why.find("beta.txt"), std::string::npos) << why;
  ASSERT_TRUE(ChooseIn(question, root, zeta->id, 0, &why)) << why;
  EXPECT_TRUE(JournalGets("open " + (folder_ / "zeta.txt").string()));
  EXPECT_EQ(JournalLines().size(), 1u) << "another item was chosen in the gone one's place: "
                                       << testing::PrintToString(JournalLines());
}

// Many clients at once, each with a menu of its own, each reads and fills its own.
TEST_F(MenuService, ManyClientsEachReadTheirOwnMenu) {
  fs::create_directories(folder_ / "Other");
  tb::test::WriteText(folder_ / "Other" / "only-here.txt", "x");
  StartBus();
  constexpr int kClients = 50;
  std::vector<std::unique_ptr<vantorel::hosts::MenuClient>> clients;
  std::vector<MenuItem> roots(kClients);
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(std::make_unique<vantorel::hosts::MenuClient>(bus_.connection(), 20000));
    fs::path folder = i % 2 ? folder_ / "Other" : folder_;
    ASSERT_TRUE(clients[i]->Open({folder.string()}, 0, 0, 1000, &roots[i])) << i;
  }
  for (int i = 0; i < kClients; ++i) {
    const MenuItem* plugin = Child(roots[i], "Vantorel");
    ASSERT_NE(plugin, nullptr);
    MenuItem filled;
    ASSERT_TRUE(clients[i]->Expand(plugin->id, &filled)) << i;
    EXPECT_EQ(Child(filled, "only-here.txt") != nullptr, i % 2 == 1) << i;
    EXPECT_EQ(Child(filled, "beta.txt") != nullptr, i % 2 == 0) << i;
  }
}

// What any program of the session may ask is bounded by the service itself.
struct BoundCase {
  const char* name;
  std::vector<std::string> paths;  // "" is the test's folder
  uint32_t depth;
  uint32_t budget;
  const char* error;  // the D-Bus error's name, or nullptr when the menu opens
};

class MenuServiceBounds : public MenuService, public ::testing::WithParamInterface<BoundCase> {};

TEST_P(MenuServiceBounds, AnOpenPastTheBoundsIsCappedOrRefused) {
  // A folder 30 levels deep: filled to every level asked, a reply would nest past D-Bus's limit.
  fs::path deep = folder_;
  for (int i = 0; i < 30; ++i) deep /= "d" + std::to_string(i);
  fs::create_directories(deep);
  StartBus();
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("aay"));
  for (const auto& path : GetParam().paths)
    g_variant_builder_add_value(
        &list, g_variant_new_bytestring(path.empty() ? folder_.c_str() : path.c_str()));
  GError* error = nullptr;
  auto start = std::chrono::steady_clock::now();
  GVariant* reply = g_dbus_connection_call_sync(
      bus_.connection(), "org.vantorel.Menus", "/org/vantorel/Menus", "org.vantorel.Menus", "Open",
      g_variant_new("(aayuuu)", &list, 0u, GetParam().depth, GetParam().budget),
      G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, 60000, nullptr, &error);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (GetParam().error) {
    ASSERT_EQ(reply, nullptr);
    gchar* name = g_dbus_error_get_remote_error(error);
    EXPECT_STREQ(name, GetParam().error) << error->message;
    g_free(name);
    g_error_free(error);
  } else {
    ASSERT_NE(reply, nullptr) << error->message;
    EXPECT_LT(took, 9.0) << "the watchdog's time, nearly";
    const gchar* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    // The whole layout in one reply: the bus carries it, and the service goes on.
    GVariant* layout = g_dbus_connection_call_sync(bus_.connection(), "org.vantorel.Menus", path,
                                                   "com.canonical.dbusmenu", "GetLayout",
                                                   g_variant_new("(iias)", 0, -1, nullptr), nullptr,
                                                   G_DBUS_CALL_FLAGS_NONE, 60000, nullptr, nullptr);
    EXPECT_NE(layout, nullptr);
    if (layout) g_variant_unref(layout);
    g_variant_unref(reply);
  }
  MenuItem root;
  EXPECT_TRUE(client_->Open({folder_.string()}, 0, 1, 1000, &root)) << "the service ended";
}

const BoundCase kBoundCases[] = {
    {"DepthAndBudgetAsLargeAsTheyGo", {""}, 0xFFFFFFFFu, 0xFFFFFFFFu, nullptr},
    {"DeepFolderFilledToEveryLevel", {""}, 30, 100000, nullptr},
    {"RelativePath", {"."}, 1, 10, "org.vantorel.Menus.Error.InvalidArgs"},
    {"NoPaths", {}, 1, 10, "org.vantorel.Menus.Error.InvalidArgs"},
    {"TooManyPaths", std::vector<std::string>(5000, ""), 1, 10,
     "org.vantorel.Menus.Error.InvalidArgs"},
};
INSTANTIATE_TEST_SUITE_P(Cases, MenuServiceBounds, ::testing::ValuesIn(kBoundCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Names as they are: a name that is not UTF-8 can be asked about, and every label is one line
// of printable text no longer than the desktop's menus show, the whole name in its tooltip.
TEST_F(MenuService, NamesOfAnyBytesShowAsOneLineOfText) {
  std::string notUtf8 = "bad\xff\xfeutf8";
  std::string longName = std::string(80, 'L') + ".txt";
  fs::create_directories(folder_ / notUtf8);
  tb::test::WriteText(folder_ / notUtf8 / "inside.txt", "x");
  tb::test::WriteText(folder_ / "tab\there\nnewline\x1b.txt", "x");
  tb::test::WriteText(folder_ / longName, "x");
  StartBus();
  MenuItem plugin = OpenPluginMenu(1, 1000);
  bool sawLong = false;
  for (const auto& item : plugin.children) {
    std::string label = PlainLabel(item.label);
    EXPECT_TRUE(g_utf8_validate(label.c_str(), -1, nullptr)) << label;
    for (char c : label) EXPECT_FALSE(c > 0 && c < 0x20) << label;
    EXPECT_LE(g_utf8_strlen(label.c_str(), -1), 48) << label;
    if (label.starts_with("LLL")) {
      sawLong = true;
      EXPECT_NE(label.find("…"), std::string::npos) << label;
      EXPECT_TRUE(label.ends_with(".txt")) << label;
      EXPECT_EQ(item.tooltip, longName);
    }
  }
  EXPECT_TRUE(sawLong);
  MenuItem inNotUtf8;
  ASSERT_TRUE(client_->Open({(folder_ / notUtf8).string()}, 0, 1, 1000, &inNotUtf8));
  const MenuItem* inner = Child(inNotUtf8, "Vantorel");
  ASSERT_NE(inner, nullptr);
  EXPECT_NE(Child(*inner, "inside.txt"), nullptr);
}

// A USB stick's folder whose menu was shown can be unmounted a moment later, whether the file
// manager closed the menu or (as the GTK ones do) left it.
class MenuServiceRemovable : public MenuService, public ::testing::WithParamInterface<bool> {};

TEST_P(MenuServiceRemovable, AFolderOnADiskCanBeUnmountedOnceItsMenuWasShown) {
  if (unshare(CLONE_NEWNS) != 0) GTEST_SKIP() << "no mount namespace: " << strerror(errno);
  mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
  fs::path stick = root() / "stick";
  fs::create_directories(stick);
  if (mount("tmpfs", stick.c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs: " << strerror(errno);
  tb::test::WriteText(stick / "a.txt", "a");
  fs::create_directories(stick / "Sub");
  tb::test::WriteText(stick / "Sub" / "b.txt", "b");
  StartBus();
  MenuItem root;
  ASSERT_TRUE(client_->Open({stick.string()}, 0, 2, 1000, &root));
  ASSERT_NE(Child(root, "Vantorel"), nullptr);
  if (GetParam()) client_->Close(client_->menuPath());
  auto start = std::chrono::steady_clock::now();
  bool unmounted = false;
  while (!unmounted && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
    unmounted = umount2(stick.c_str(), 0) == 0;
    if (!unmounted) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!unmounted) umount2(stick.c_str(), MNT_DETACH);
  ASSERT_TRUE(unmounted) << "still busy after 5 s";
  EXPECT_LT(took, 1.0);
  EXPECT_TRUE(client_->Open({folder_.string()}, 0, 1, 1000, &root)) << "the service went on";
}

INSTANTIATE_TEST_SUITE_P(Cases, MenuServiceRemovable, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Closed" : "LeftOpen"; });

}  // namespace
