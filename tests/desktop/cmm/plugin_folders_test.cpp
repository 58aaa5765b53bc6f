// Where the host finds plug-ins: the person's own folders on the system disk and the system-wide
// folder packages install into, with real bundles (the built plug-in and the C example) placed
// in temporary folders, and which copy of a bundle found twice is loaded.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <CFBundle.h>
#include <HostStrings.h>
#include <HostVolumes.h>
#include "desktop/cmm/plugin_host.h"
#include "tests/support/temp_system_disk.h"

namespace {

namespace fs = std::filesystem;
using desktop::cmm::ContextualMenuHost;
using ::testing::ElementsAreArray;

// The three places a bundle can be put: PathOf turns each into its directory, and LoadedPlugins
// turns a loaded bundle's parent directory back into one.
enum class Folder { kDisk, kHome, kSystemWide };
// Which built bundle Place copies. kVantorelWithoutCode is the built plug-in with its
// Contents/MacOS folder removed, so the bundle is still there but has no code.
enum class Source { kVantorel, kReveal, kVantorelWithoutCode };

// One bundle to put in place before the host loads: the folder, the bundle's folder name there,
// and the built bundle it is copied from.
struct Placed {
  Folder folder;
  const char* name;
  Source source;
};

// What a test can observe of one loaded plug-in. The defaulted == lets ElementsAreArray compare
// whole rows, identifier, folder and name together.
struct Loaded {
  std::string identifier;
  Folder folder;
  std::string name;
  bool operator==(const Loaded&) const = default;
};

// Used by gtest in failure messages; the folder prints as its enumerator's number, 0 for kDisk, 1
// for kHome and 2 for kSystemWide.
void PrintTo(const Loaded& loaded, std::ostream* os) {
  *os << loaded.identifier << " from " << static_cast<int>(loaded.folder) << "/" << loaded.name;
}

// One layout: the bundles put in place, in the order Place runs, and the rows LoadedPlugins must
// return.
struct FoldersCase {
  const char* name;
  std::vector<Placed> placed;
  std::vector<Loaded> loaded;  // in the order the host loads them
};

// Prints only the case's name, so parameterized failures stay short.
void PrintTo(const FoldersCase& c, std::ostream* os) {
  *os << c.name;
}

// Must equal the identifiers the built plug-in and the C example carry in their bundles, since
// LoadedPlugins reads them back through CFBundleGetIdentifier.
const char kVantorelId[] = "com.quobrin.vantorel";
const char kRevealId[] = "org.example.reveal-in-finder";

// Each test runs on a temporary system disk. SetUp sets the system-wide folder variable to
// SystemWide(), so the host searches a folder under the temporary root rather than the build's own
// folder.
class PluginFolders : public tb::test::TempSystemDisk {
 protected:
  void SetUp() override {
    TempSystemDisk::SetUp();
    // The overwrite flag 1 replaces any value the variable already holds, including one left by an
    // earlier test that emptied or unset it.
    setenv("VANTOREL_SYSTEM_PLUGIN_FOLDER", SystemWide().c_str(), 1);
  }

  // The same path SetUp puts in the variable; comparisons with it hold only while that setting
  // stands.
  fs::path SystemWide() const { return root() / "usr/lib/vantorel/Contextual Menu Items"; }

  // The folder the host is expected to search for each Folder. kHome follows the running user's
  // login name, so it differs from one machine to the next.
  fs::path PathOf(Folder folder) const {
    switch (folder) {
      case Folder::kDisk:
        return disk() / "Library/Contextual Menu Items";
      case Folder::kHome:
        return disk() / "Users" / tb::files::LoginName() / "Library/Contextual Menu Items";
      case Folder::kSystemWide:
        return SystemWide();
    }
    // Not reached for any of the three enumerators; it gives the function a return on every path.
    return {};
  }

  // Copies a whole built bundle into the chosen folder under the given name, creating the folder
  // first, since none of the three exists on a fresh disk.
  void Place(const Placed& placed) {
    fs::path target = PathOf(placed.folder) / placed.name;
    fs::create_directories(target.parent_path());
    // kVantorel and kVantorelWithoutCode both start from the built plug-in; only kReveal copies
    // the example from the build tree.
    fs::path built = placed.source == Source::kReveal
                         ? fs::path(VANTOREL_BINARY_DIR) / "examples/RevealInFinder.plugin"
                         : tb::test::BuiltBundle();
    // The ASSERT ends only Place, not the test; the test then fails on its expected rows.
    ASSERT_TRUE(fs::is_directory(built)) << built;
    fs::copy(built, target, fs::copy_options::recursive);
    // Removing only Contents/MacOS keeps Info.plist, so the host can still read the bundle's
    // identifier while its code cannot load.
    if (placed.source == Source::kVantorelWithoutCode) fs::remove_all(target / "Contents/MacOS");
  }

  // Turns the host's plug-ins into Loaded rows in the host's own order. That order is what
  // ElementsAreArray checks.
  std::vector<Loaded> LoadedPlugins(const ContextualMenuHost& host) const {
    std::vector<Loaded> loaded;
    for (const auto& plugin : host.plugins()) {
      // The folder starts as kDisk and the loop replaces it on a matching parent, so a bundle from
      // none of the three folders is still reported as kDisk.
      Loaded row{tb::Utf8FromCFString(CFBundleGetIdentifier(plugin.plugin)), Folder::kDisk,
                 plugin.bundlePath.filename().string()};
      for (Folder folder : {Folder::kDisk, Folder::kHome, Folder::kSystemWide}) {
        if (plugin.bundlePath.parent_path() == PathOf(folder)) row.folder = folder;
      }
      loaded.push_back(row);
    }
    return loaded;
  }
};

class PluginFolderLayouts : public PluginFolders,
                            public ::testing::WithParamInterface<FoldersCase> {};

// Places the case's bundles, then loads with a fresh host, so nothing is left over from an earlier
// load.
TEST_P(PluginFolderLayouts, LoadsEachBundleOnceThePersonsCopyFirst) {
  for (const Placed& placed : GetParam().placed) Place(placed);
  ContextualMenuHost host;
  host.LoadPlugins();
  EXPECT_THAT(LoadedPlugins(host), ElementsAreArray(GetParam().loaded));
}

// Where the plug-ins differ, DifferentPlugInsLoadFromBoth expects the disk folder's bundle before
// the system-wide one, the same order PluginFolders() searches.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PluginFolderLayouts,
    ::testing::Values(
        FoldersCase{"SystemWideAlone",
                    {{Folder::kSystemWide, "Vantorel.plugin", Source::kVantorel}},
                    {{kVantorelId, Folder::kSystemWide, "Vantorel.plugin"}}},
        FoldersCase{"ThePersonsCopyWins",
                    {{Folder::kSystemWide, "Vantorel.plugin", Source::kVantorel},
                     {Folder::kDisk, "Vantorel.plugin", Source::kVantorel}},
                    {{kVantorelId, Folder::kDisk, "Vantorel.plugin"}}},
        FoldersCase{"ThePersonsCopyInTheirHomeFolderWins",
                    {{Folder::kSystemWide, "Vantorel.plugin", Source::kVantorel},
                     {Folder::kHome, "Vantorel.plugin", Source::kVantorel}},
                    {{kVantorelId, Folder::kHome, "Vantorel.plugin"}}},
        FoldersCase{"TheSameIdentifierUnderAnotherName",
                    {{Folder::kSystemWide, "Vantorel.plugin", Source::kVantorel},
                     {Folder::kDisk, "Vantorel 2.0.plugin", Source::kVantorel}},
                    {{kVantorelId, Folder::kDisk, "Vantorel 2.0.plugin"}}},
        FoldersCase{"DifferentPlugInsLoadFromBoth",
                    {{Folder::kSystemWide, "Vantorel.plugin", Source::kVantorel},
                     {Folder::kDisk, "RevealInFinder.plugin", Source::kReveal}},
                    {{kRevealId, Folder::kDisk, "RevealInFinder.plugin"},
                     {kVantorelId, Folder::kSystemWide, "Vantorel.plugin"}}},
        // The plug-in finds its own bundle by its identifier: the system's copy loaded beside a
        // broken one of the person's would read the broken one's resources.
        FoldersCase{"APersonsCopyThatDoesNotLoadStillHidesTheSystems",
                    {{Folder::kSystemWide, "Vantorel.plugin", Source::kVantorel},
                     {Folder::kDisk, "Vantorel.plugin", Source::kVantorelWithoutCode}},
                    {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Fixes the search order: the disk folder, then the home folder, then the system-wide folder. The
// layout cases' rule that the person's copy wins rests on this order.
TEST_F(PluginFolders, TheSystemWideFolderIsSearchedLast) {
  auto folders = desktop::cmm::PluginFolders();
  ASSERT_EQ(folders.size(), 3u);
  EXPECT_EQ(folders[0], PathOf(Folder::kDisk));
  EXPECT_EQ(folders[1], PathOf(Folder::kHome));
  EXPECT_EQ(folders[2], SystemWide());
}

// The variable is emptied after Place, so a bundle sits in the system-wide folder yet is never
// searched; two folders remain and nothing loads.
TEST_F(PluginFolders, AnEmptyVariableLeavesTheSystemWideFolderOut) {
  Place({Folder::kSystemWide, "Vantorel.plugin", Source::kVantorel});
  setenv("VANTOREL_SYSTEM_PLUGIN_FOLDER", "", 1);
  EXPECT_EQ(desktop::cmm::PluginFolders().size(), 2u);
  ContextualMenuHost host;
  host.LoadPlugins();
  EXPECT_TRUE(host.plugins().empty());
}

// With the variable unset, the folder comes from the build. The test checks only that the path is
// absolute and ends in Contextual Menu Items, not where it is.
TEST_F(PluginFolders, WithoutTheVariableTheBuildsOwnFolder) {
  unsetenv("VANTOREL_SYSTEM_PLUGIN_FOLDER");
  auto folder = desktop::cmm::SystemWidePluginFolder();
  ASSERT_TRUE(folder.has_value());
  EXPECT_TRUE(folder->is_absolute());
  EXPECT_EQ(folder->filename(), "Contextual Menu Items");
}

}  // namespace
