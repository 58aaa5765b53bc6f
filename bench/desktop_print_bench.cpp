// The whole desktop printing the contextual menu of a folder (vantorel-desktop --print: start,
// load the plug-in, open the menu on the folder, point at the plug-in's item so that its
// submenu lists the folder, print every line), against `ls -l` on the same folder and against
// the plain listing loop, in the same iteration. Both programs run as processes with their
// output read whole from a pipe. Per entry of the folder on both sides (at 100,000 entries the
// menu lists its first 32,767).
#include <algorithm>

#include "bench/bench_support.h"
#include "bench/peers.h"

namespace {

std::string Desktop() {
  return std::string(VANTOREL_BINARY_DIR) + "/desktop/vantorel-desktop";
}

const std::vector<std::pair<std::string, std::string>>& DesktopEnvironment() {
  static const auto env = [] {
    const bench::fs::path& disk = bench::Disk();
    bench::fs::path runtime = disk / "runtime";
    bench::fs::create_directories(runtime);
    bench::fs::permissions(runtime, bench::fs::perms::owner_all);
    std::vector<std::pair<std::string, std::string>> vars = {
        {"VANTOREL_RUNTIME_DIR", runtime.string()},
        {"VANTOREL_LAUNCHER", "journal"},
        {"DISPLAY", ""},
        {"WAYLAND_DISPLAY", ""}};
    // The plug-in installed once, as a person has it: each run only loads it.
    bench::RunToPipe(
        {Desktop(), "--install-plugin", std::string(VANTOREL_BINARY_DIR) + "/Vantorel.plugin",
         "--print", disk.string()},
        vars);
    return vars;
  }();
  return env;
}

size_t PrintMenu(const bench::fs::path& folder) {
  return bench::RunToPipe({Desktop(), "--print", folder.string()}, DesktopEnvironment());
}

// `toolbox` is the desktop; `raw` is `ls -l` (DesktopPrintVsLs) or the plain loop
// (DesktopPrintVsRaw). Per listed item on both sides.
template <typename Other>
void DesktopPrint(benchmark::State& state, Other&& other) {
  const bench::fs::path& folder = bench::MixedFolder("Printed", static_cast<int>(state.range(0)));
  DesktopEnvironment();
  size_t listed = bench::RawListing(folder);
  bench::Sides sides;
  for (auto _ : state) {
    auto start = bench::Clock::now();
    size_t lines = PrintMenu(folder);
    double desktop = bench::Seconds(start);
    // A menu holds at most 32,767 items: beyond, the desktop prints that many.
    if (lines < std::min<size_t>(listed, 32767)) {
      state.SkipWithError("the desktop printed fewer lines than the menu holds");
    }
    start = bench::Clock::now();
    other(folder);
    sides.raw += bench::Seconds(start);
    sides.toolbox += desktop;
    state.SetIterationTime(desktop);
  }
  sides.Report(state, static_cast<double>(listed));
}

void DesktopPrintVsLs(benchmark::State& state) {
  DesktopPrint(state, bench::LsLong);
}

void DesktopPrintVsRaw(benchmark::State& state) {
  DesktopPrint(state, bench::RawListing);
}

void RegisterAll() {
  bench::RegisterRows(
      {{"DesktopPrintVsLs", DesktopPrintVsLs}, {"DesktopPrintVsRaw", DesktopPrintVsRaw}});
}

}  // namespace

VANTOREL_BENCHMARK_MAIN(RegisterAll)
