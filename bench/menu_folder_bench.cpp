// A folder's menu (BuildFolderMenu: what pointing at a folder item costs) against a plain loop
// doing what a listing needs of Linux: readdir, one lstat per entry and one read of each
// existing sidecar. Both sides run in the same iteration over the same folder. Called outside
// any event, each File Manager call reads afresh (MenuEventVsRaw times the same inside the
// menu's own event).
#include <map>

#include <CFURL.h>
#include <Files.h>
#include <HostStrings.h>
#include "bench/plugin_support.h"
#include "plugin/entry/menu_cycle.h"
#include "plugin/menu/folder_menu.h"
#include "plugin/menu/menu_pool.h"
#include "plugin/prefs/preferences.h"

namespace {

void SetUpPlugin() {
  static bool done = [] {
    bench::UsePluginBundle();
    for (MenuRef& m : gMenuPool) CreateNewMenu(0, 0, &m);
    ResetPreferences();
    return true;
  }();
  (void)done;
}

struct Made {
  bench::fs::path path;
  FSSpec spec{};
};

const Made& FolderOf(int count) {
  static std::map<int, Made> made;
  if (auto it = made.find(count); it != made.end()) return it->second;
  Made m;
  m.path = bench::Disk() / ("Menu " + std::to_string(count));
  bench::MakeMixedFolder(m.path, count);
  m.spec = bench::SpecOf(m.path);
  return made[count] = m;
}

void FolderMenuVsRaw(benchmark::State& state) {
  SetUpPlugin();
  const int count = static_cast<int>(state.range(0));
  const Made& folder = FolderOf(count);
  gPrefs[kPrefsMenuByte] = kPrefMenuDefaults;
  bench::Sides sides;
  size_t items = 0;
  for (auto _ : state) {
    auto start = bench::Clock::now();
    BuildFolderMenu(&folder.spec, gMenuPool[2], 1, false);
    double toolbox = bench::Seconds(start);
    items = CountMenuItems(gMenuPool[2]);
    start = bench::Clock::now();
    size_t listed = bench::RawListing(folder.path);
    double raw = bench::Seconds(start);
    // Per item on each side: a menu holds at most 32,767 entries (a 16-bit index).
    sides.toolbox += toolbox;
    sides.raw += raw * static_cast<double>(items) / static_cast<double>(listed);
    state.SetIterationTime(toolbox);
  }
  sides.Report(state, static_cast<double>(items));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(items));
}

// Each side alone, for counting system calls (scripts/syscalls_per_item.sh runs them under
// strace with two iteration counts and divides the difference).
void FolderMenuOnly(benchmark::State& state) {
  SetUpPlugin();
  const Made& folder = FolderOf(static_cast<int>(state.range(0)));
  gPrefs[kPrefsMenuByte] = kPrefMenuDefaults;
  for (auto _ : state) BuildFolderMenu(&folder.spec, gMenuPool[2], 1, false);
  state.counters["items"] = CountMenuItems(gMenuPool[2]);
}

void RawListingOnly(benchmark::State& state) {
  const Made& folder = FolderOf(static_cast<int>(state.range(0)));
  size_t listed = 0;
  for (auto _ : state) listed = bench::RawListing(folder.path);
  state.counters["items"] = static_cast<double>(listed);
}

void RegisterAll() {
  for (int64_t n : bench::Sizes()) {
    benchmark::RegisterBenchmark("FolderMenuVsRaw", FolderMenuVsRaw)
        ->Arg(n)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  if (const char* iterations = getenv("VANTOREL_BENCH_ITERATIONS")) {
    benchmark::RegisterBenchmark("FolderMenuOnly", FolderMenuOnly)
        ->Arg(1000)
        ->Iterations(atoi(iterations));
    benchmark::RegisterBenchmark("RawListingOnly", RawListingOnly)
        ->Arg(1000)
        ->Iterations(atoi(iterations));
  }
}

}  // namespace

VANTOREL_BENCHMARK_MAIN(RegisterAll)
