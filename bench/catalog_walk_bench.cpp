// An indexed PBGetCatInfoSync walk of a folder (names, Finder info, sizes) against readdir and
// one lstat per entry, both in the same iteration over the same folder: called outside any
// event (each call reads afresh), and inside one event's read span as an application's
// handler walks.
#include <dirent.h>
#include <sys/stat.h>

#include <map>

#include <Files.h>
#include <ReadSpan.h>
#include "bench/bench_support.h"

namespace {

// The folder's path is used by the readdir side and its catalog directory ID by the indexed walk.
struct Made {
  bench::fs::path path;
  SInt32 dirId = 0;
};

const Made& FolderOf(int count) {
  static std::map<int, Made> made;
  if (auto it = made.find(count); it != made.end()) return it->second;
  Made m;
  m.path = bench::Disk() / ("Walk " + std::to_string(count));
  bench::MakeMixedFolder(m.path, count);
  FSRef ref;
  FSCatalogInfo info{};
  FSPathMakeRef(reinterpret_cast<const UInt8*>(m.path.c_str()), &ref, nullptr);
  FSGetCatalogInfo(&ref, kFSCatInfoNodeID, &info, nullptr, nullptr, nullptr);
  m.dirId = static_cast<SInt32>(info.nodeID);
  return made[count] = m;
}

size_t Walk(SInt32 dirId) {
  Str255 name;
  size_t listed = 0;
  OSType types = 0;
  // The index is 16-bit: after 32,767, ++i makes it negative, and the `i > 0` test stops a walk of
  // a larger folder there.
  for (SInt16 i = 1; i > 0; ++i) {
    CInfoPBRec pb{};
    pb.hFileInfo.ioNamePtr = name;
    pb.hFileInfo.ioVRefNum = kVantorelSystemDiskVRefNum;
    pb.hFileInfo.ioDirID = dirId;
    pb.hFileInfo.ioFDirIndex = i;
    if (PBGetCatInfoSync(&pb) != noErr) break;
    types ^= pb.hFileInfo.ioFlFndrInfo.fdType;
    ++listed;
  }
  benchmark::DoNotOptimize(types);
  return listed;
}

size_t ReaddirLstat(const bench::fs::path& folder) {
  size_t listed = 0, total = 0;
  DIR* dir = opendir(folder.c_str());
  while (dirent* d = readdir(dir)) {
    std::string path = folder.string() + "/" + d->d_name;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) total += static_cast<size_t>(st.st_size);
    ++listed;
  }
  closedir(dir);
  benchmark::DoNotOptimize(total);
  return listed;
}

void WalkVsRaw(benchmark::State& state, bool inSpan) {
  const Made& folder = FolderOf(static_cast<int>(state.range(0)));
  bench::Sides sides;
  size_t items = 0;
  for (auto _ : state) {
    auto start = bench::Clock::now();
    if (inSpan) {
      // The span exists only while Walk runs, so the readdir timing that follows is always taken
      // outside it.
      tb::ReadSpan span;
      items = Walk(folder.dirId);
    } else {
      items = Walk(folder.dirId);
    }
    double toolbox = bench::Seconds(start);
    start = bench::Clock::now();
    size_t listed = ReaddirLstat(folder.path);
    double raw = bench::Seconds(start);
    sides.toolbox += toolbox;
    // The raw time is scaled to the walk's item count. For 1,000 entries, readdir returns 1,000
    // items, 50 "._" sidecars, "." and "..", 1,052 in all; if the walk lists 1,000, the raw time
    // is multiplied by 1000/1052.
    sides.raw += raw * static_cast<double>(items) / static_cast<double>(listed);
    // With manual time, only the walk side becomes the benchmark's own time; both sides reach the
    // counters through `sides`.
    state.SetIterationTime(toolbox);
  }
  // `items` holds the walk count from the last iteration.
  sides.Report(state, static_cast<double>(items));
}

void CatalogWalkVsRaw(benchmark::State& state) {
  WalkVsRaw(state, false);
}

void CatalogWalkInSpanVsRaw(benchmark::State& state) {
  WalkVsRaw(state, true);
}

void RegisterAll() {
  for (int64_t n : bench::Sizes()) {
    for (auto run : {CatalogWalkVsRaw, CatalogWalkInSpanVsRaw}) {
      // The row's name is picked by comparing the function pointer.
      benchmark::RegisterBenchmark(
          run == CatalogWalkVsRaw ? "CatalogWalkVsRaw" : "CatalogWalkInSpanVsRaw", run)
          ->Arg(n)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
}

}  // namespace

// The main sets gLarge from --large before RegisterAll runs, so Sizes() already includes 100,000
// when that option is given.
VANTOREL_BENCHMARK_MAIN(RegisterAll)
