// ExamineContext (what the plug-in does when the contextual menu opens on a folder, before any
// submenu is filled) on a folder of 1,000, 10,000 or 100,000 entries against the same call on
// an empty folder, in the same iteration: the folder's size must not show.
#include <AEDataModel.h>
#include <AppleEvents.h>
#include <CFURL.h>
#include <Files.h>
#include <HostStrings.h>
#include "bench/plugin_support.h"
#include "plugin/entry/menu_cycle.h"
#include "plugin/entry/plugin_instance.h"

namespace {

void* Instance() {
  static void* instance = [] {
    bench::UsePluginBundle();
    return AbstractCMPluginFactory(nullptr, kContextualMenuTypeID);
  }();
  return instance;
}

// One opening of the menu on the folder, and the cleanup after it closes.
double Examine(const FSSpec& folder) {
  AEDescList context, pairs;
  AECreateList(nullptr, 0, false, &context);
  AEPutPtr(&context, 0, typeFSS, &folder, sizeof folder);
  AECreateList(nullptr, 0, false, &pairs);
  auto start = bench::Clock::now();
  ExamineContext(Instance(), &context, &pairs);
  PostMenuCleanup(Instance());
  double seconds = bench::Seconds(start);
  AEDisposeDesc(&pairs);
  AEDisposeDesc(&context);
  return seconds;
}

void ExamineFullVsEmpty(benchmark::State& state) {
  const FSSpec full =
      bench::SpecOf(bench::MixedFolder("Examined", static_cast<int>(state.range(0))));
  const FSSpec empty = bench::SpecOf(bench::MixedFolder("Examined", 0));
  bench::Sides sides;
  for (auto _ : state) {
    double toolbox = Examine(full);
    sides.toolbox += toolbox;
    sides.raw += Examine(empty);
    state.SetIterationTime(toolbox);
  }
  // Per call on both sides: "toolbox" is the full folder, "raw" the empty one.
  sides.Report(state, 1);
}

void RegisterAll() {
  for (int64_t n : bench::Sizes()) {
    benchmark::RegisterBenchmark("ExamineFullVsEmpty", ExamineFullVsEmpty)
        ->Arg(n)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace

VANTOREL_BENCHMARK_MAIN(RegisterAll)
