// Peak memory of the desktop printing the contextual menu of a folder of 1,000, 10,000 or
// 100,000 entries (the plug-in's submenu lists them all), per listed item: the built
// vantorel-desktop runs as a child with --print, and its peak resident size is compared with
// the same run on an empty folder.
#include "bench/peers.h"

namespace {

struct Run {
  double peakBytes = 0;
  size_t lines = 0;
};

// One run of the desktop on `folder`, with its output counted in lines.
Run PrintMenu(const bench::fs::path& folder) {
  const bench::fs::path& disk = bench::Disk();
  bench::fs::path runtime = disk / "runtime";
  bench::fs::create_directories(runtime);
  bench::fs::permissions(runtime, bench::fs::perms::owner_all);
  std::string desktop = std::string(VANTOREL_BINARY_DIR) + "/desktop/vantorel-desktop";
  std::string bundle = std::string(VANTOREL_BINARY_DIR) + "/Vantorel.plugin";
  rusage usage{};
  Run run;
  run.lines = bench::RunToPipe({desktop, "--install-plugin", bundle, "--print", folder.string()},
                               {{"DISPLAY", ""},
                                {"WAYLAND_DISPLAY", ""},
                                {"VANTOREL_RUNTIME_DIR", runtime.string()},
                                {"VANTOREL_LAUNCHER", "journal"}},
                               &usage);
  run.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024;  // reported in KiB
  return run;
}

void PeakMemoryPerItem(benchmark::State& state) {
  const bench::fs::path& full = bench::MixedFolder("Listed", static_cast<int>(state.range(0)));
  const bench::fs::path& empty = bench::MixedFolder("Listed", 0);
  double perItem = 0, peak = 0, items = 0;
  // The smallest peak of three runs on each side: a process's peak varies by a few pages.
  auto lowest = [](const bench::fs::path& folder) {
    Run best = PrintMenu(folder);
    for (int i = 0; i < 2; ++i) {
      Run again = PrintMenu(folder);
      if (again.peakBytes < best.peakBytes) best = again;
    }
    return best;
  };
  for (auto _ : state) {
    Run listed = lowest(full);
    Run none = lowest(empty);
    items = static_cast<double>(listed.lines - none.lines);
    peak = listed.peakBytes;
    perItem += (listed.peakBytes - none.peakBytes) / std::max(items, 1.0);
  }
  state.counters["bytes_per_item"] = perItem / static_cast<double>(state.iterations());
  state.counters["peak_mib"] = peak / (1024 * 1024);
  state.counters["listed_items"] = items;
}

void RegisterAll() {
  for (int64_t n : bench::Sizes()) {
    benchmark::RegisterBenchmark("PeakMemoryPerItem", PeakMemoryPerItem)
        ->Arg(n)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

VANTOREL_BENCHMARK_MAIN(RegisterAll)
