// AddRecentItem on a full list (20 records) against reading the list file and writing the
// same bytes back through a temporary file, fsync and a rename (the rewrite the toolbox makes
// safe the same way), in the same iteration.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <Files.h>
#include "bench/bench_support.h"
#include "plugin/menu/recent_items.h"

namespace {

std::vector<FSSpec> Items() {
  static std::vector<FSSpec> items = [] {
    std::vector<FSSpec> out;
    bench::fs::path folder = bench::Disk() / "Recent";
    bench::MakeMixedFolder(folder, 1000);
    for (int i = 0; i < 24; ++i) {
      std::string path = (folder / ("item " + std::to_string(i * 20 + 5) + ".txt")).string();
      FSRef ref;
      FSSpec spec{};
      FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr);
      FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr);
      out.push_back(spec);
    }
    return out;
  }();
  return items;
}

std::string RecentsPath() {
  SInt16 vRefNum;
  SInt32 dirID;
  FindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &vRefNum, &dirID);
  FSSpec spec{};
  const std::string leaf = "Vantorel Recents";
  Str255 name;
  name[0] = static_cast<unsigned char>(leaf.size());
  std::memcpy(name + 1, leaf.data(), leaf.size());
  FSMakeFSSpec(vRefNum, dirID, name, &spec);
  FSRef ref;
  FSpMakeFSRef(&spec, &ref);
  UInt8 path[4096] = {};
  FSRefMakePath(&ref, path, sizeof path);
  return reinterpret_cast<char*>(path);
}

void RawRewrite(const std::string& path) {
  char bytes[65536];
  int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ssize_t got = read(in, bytes, sizeof bytes);
  close(in);
  std::string temp = path + ".tmp";
  int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  benchmark::DoNotOptimize(write(out, bytes, static_cast<size_t>(got)));
  fsync(out);  // the same promise the toolbox keeps: the new list is on disk before the rename
  close(out);
  rename(temp.c_str(), path.c_str());
}

void AddRecentVsRewrite(benchmark::State& state) {
  auto items = Items();
  for (auto& item : items) AddRecentItem(&item);  // the list is full: 20 records
  std::string path = RecentsPath();
  bench::Sides sides;
  size_t next = 0;
  for (auto _ : state) {
    auto start = bench::Clock::now();
    AddRecentItem(&items[next++ % items.size()]);
    double toolbox = bench::Seconds(start);
    start = bench::Clock::now();
    RawRewrite(path);
    double raw = bench::Seconds(start);
    sides.toolbox += toolbox;
    sides.raw += raw;
    state.SetIterationTime(toolbox);
  }
  sides.Report(state, 1);
}

// The toolbox side alone, for counting system calls.
void AddRecentOnly(benchmark::State& state) {
  auto items = Items();
  for (auto& item : items) AddRecentItem(&item);
  size_t next = 0;
  for (auto _ : state) AddRecentItem(&items[next++ % items.size()]);
}

void RegisterAll() {
  benchmark::RegisterBenchmark("AddRecentVsRewrite", AddRecentVsRewrite)
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
  if (const char* iterations = getenv("VANTOREL_BENCH_ITERATIONS")) {
    benchmark::RegisterBenchmark("AddRecentOnly", AddRecentOnly)->Iterations(atoi(iterations));
  }
}

}  // namespace

VANTOREL_BENCHMARK_MAIN(RegisterAll)
