// DeleteInfoItem (the information window's deletion, through the File Manager) against
// removing the same tree with the file system alone (what rm -rf does), both in the same
// iteration: a flat folder of n files, and a tree of n/100 folders of 100 files.
#include <Files.h>
#include "bench/bench_support.h"
#include "plugin/info/item_operations.h"

namespace {

void MakeTree(const bench::fs::path& root, int count, bool flat) {
  if (flat) {
    bench::MakeMixedFolder(root, count);
    return;
  }
  for (int f = 0; f < count / 100; ++f) {
    bench::MakeMixedFolder(root / ("folder " + std::to_string(f)), 100);
  }
}

void DeleteVsRemoveAll(benchmark::State& state, bool flat) {
  const int count = static_cast<int>(state.range(0));
  bench::fs::path root = bench::Disk() / "Deleted";
  bench::Sides sides;
  for (auto _ : state) {
    MakeTree(root, count, flat);
    FSRef ref;
    FSSpec spec{};
    FSPathMakeRef(reinterpret_cast<const UInt8*>(root.c_str()), &ref, nullptr);
    FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr);
    auto start = bench::Clock::now();
    OSErr err = DeleteInfoItem(&spec);
    double toolbox = bench::Seconds(start);
    if (err != noErr) {
      state.SkipWithError("DeleteInfoItem failed");
      break;
    }
    MakeTree(root, count, flat);
    start = bench::Clock::now();
    bench::fs::remove_all(root);
    double raw = bench::Seconds(start);
    sides.toolbox += toolbox;
    sides.raw += raw;
    state.SetIterationTime(toolbox);
  }
  sides.Report(state, count);
}

void RegisterAll() {
  for (int64_t n : bench::Sizes()) {
    benchmark::RegisterBenchmark("DeleteFlatVsRemoveAll",
                                 [](benchmark::State& s) { DeleteVsRemoveAll(s, true); })
        ->Arg(n)
        ->UseManualTime()
        ->Iterations(n >= 10000 ? 2 : 5)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("DeleteTreeVsRemoveAll",
                               [](benchmark::State& s) { DeleteVsRemoveAll(s, false); })
      ->Arg(10000)
      ->UseManualTime()
      ->Iterations(2)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

VANTOREL_BENCHMARK_MAIN(RegisterAll)
