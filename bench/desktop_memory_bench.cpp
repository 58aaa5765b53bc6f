// Peak memory of the desktop printing the contextual menu of a folder of 1,000, 10,000 or
// 100,000 entries (the plug-in's submenu lists them all), per listed item: the built
// vantorel-desktop runs as a child with --print, and its peak resident size is compared with
// the same run on an empty folder.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/bench_support.h"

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
  int out[2];
  if (pipe(out) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    close(out[0]);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("VANTOREL_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("VANTOREL_LAUNCHER", "journal", 1);
    execl(desktop.c_str(), desktop.c_str(), "--install-plugin", bundle.c_str(), "--print",
          folder.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  Run run;
  char buffer[65536];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
    for (ssize_t i = 0; i < n; ++i) run.lines += buffer[i] == '\n';
  }
  close(out[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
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
