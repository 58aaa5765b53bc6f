// The menu's own event: a person points at a folder item and the plug-in fills its submenu with
// the folder's entries (kEventMenuTargetItem, dispatched by the toolbox as menu tracking sends
// it), against the plain loop a listing needs of Linux; and the peers on the same folders in the
// same run: `ls -l` (a process, its output read whole) and GIO's enumeration with the standard
// attributes. Each row times its side and the plain loop in the same iteration.
#include <map>

#include <AEDataModel.h>
#include <CFURL.h>
#include <DriverInput.h>
#include <Files.h>
#include <HostStrings.h>
#include "bench/peers.h"
#include "bench/plugin_support.h"
#include "plugin/entry/menu_cycle.h"
#include "plugin/entry/plugin_instance.h"
#include "plugin/menu/file_item.h"
#include "plugin/menu/menu_pool.h"
#include "plugin/prefs/preferences.h"

namespace {

// A menu cycle opened on the run's disk, as a host opens it: the plug-in's menu handler is
// installed and its pool made.
void OpenCycle() {
  static bool done = [] {
    bench::UsePluginBundle();
    void* instance = AbstractCMPluginFactory(nullptr, kContextualMenuTypeID);
    FSSpec clicked = bench::SpecOf(bench::Disk());
    AEDescList context, pairs;
    AECreateList(nullptr, 0, false, &context);
    AEPutPtr(&context, 0, typeFSS, &clicked, sizeof clicked);
    AECreateList(nullptr, 0, false, &pairs);
    ExamineContext(instance, &context, &pairs);
    AEDisposeDesc(&pairs);
    AEDisposeDesc(&context);
    gPrefs[kPrefsMenuByte] = kPrefMenuDefaults;
    return true;
  }();
  (void)done;
}

// The pool menu above the folder's submenu, holding one item: the folder.
MenuRef FolderItemFor(const bench::fs::path& folder) {
  static std::map<std::string, FSSpec> specs;
  auto [it, made] = specs.try_emplace(folder.string());
  if (made) it->second = bench::SpecOf(folder);
  MenuRef parent = gMenuPool[kPoolRoot];
  DeleteMenuItems(parent, 1, CountMenuItems(parent));
  AppendFileItem(parent, 1, &it->second, true, false);
  return parent;
}

// One side against the plain loop, per listed item on each side; a side that counts no items
// (a process's output) lists what the plain loop lists.
template <typename Side>
void VsRaw(benchmark::State& state, Side&& side) {
  const bench::fs::path& folder = bench::MixedFolder("Event", static_cast<int>(state.range(0)));
  bench::Sides sides;
  size_t items = 0;
  for (auto _ : state) {
    auto start = bench::Clock::now();
    items = side(folder);
    double measured = bench::Seconds(start);
    start = bench::Clock::now();
    size_t listed = bench::RawListing(folder);
    double raw = bench::Seconds(start);
    if (items == 0) items = listed;
    sides.toolbox += measured;
    // The same number of items on both sides (a menu holds at most 32,767).
    sides.raw += raw * static_cast<double>(items) / static_cast<double>(listed);
    state.SetIterationTime(measured);
  }
  sides.Report(state, static_cast<double>(items));
}

void MenuEventVsRaw(benchmark::State& state) {
  OpenCycle();
  MenuRef parent = FolderItemFor(bench::MixedFolder("Event", static_cast<int>(state.range(0))));
  VsRaw(state, [&](const bench::fs::path&) -> size_t {
    tb::menus::SendTargetItem(parent, 1);
    return static_cast<size_t>(CountMenuItems(gMenuPool[kPoolRoot + 1]));
  });
}

void LsLongVsRaw(benchmark::State& state) {
  VsRaw(state, [](const bench::fs::path& folder) {
    bench::LsLong(folder);
    return size_t{0};
  });
}

void GioVsRaw(benchmark::State& state) {
  VsRaw(state, [](const bench::fs::path& folder) { return bench::GioListing(folder); });
}

// The event alone, for counting system calls (scripts/syscalls_per_item.sh).
void MenuEventOnly(benchmark::State& state) {
  OpenCycle();
  MenuRef parent = FolderItemFor(bench::MixedFolder("Event", static_cast<int>(state.range(0))));
  for (auto _ : state) tb::menus::SendTargetItem(parent, 1);
  state.counters["items"] = CountMenuItems(gMenuPool[kPoolRoot + 1]);
}

void RegisterAll() {
  if (const char* iterations = getenv("VANTOREL_BENCH_ITERATIONS")) {
    benchmark::RegisterBenchmark("MenuEventOnly", MenuEventOnly)
        ->Arg(1000)
        ->Iterations(atoi(iterations));
  }
  bench::RegisterRows(
      {{"MenuEventVsRaw", MenuEventVsRaw}, {"LsLongVsRaw", LsLongVsRaw}, {"GioVsRaw", GioVsRaw}});
}

}  // namespace

VANTOREL_BENCHMARK_MAIN(RegisterAll)
