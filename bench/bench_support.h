// Shared pieces of the benchmarks: a temporary system disk, folders of a given size in the
// usual mix, both sides of a comparison timed in one run, and an optional large size.
#pragma once

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

namespace fs = std::filesystem;

// The system disk of the run, removed at exit.
inline const fs::path& Disk() {
  static fs::path disk = [] {
    std::string pattern = (fs::temp_directory_path() / "vantorel-bench-XXXXXX").string();
    fs::path made = mkdtemp(pattern.data());
    setenv("VANTOREL_SYSTEM_DISK", made.c_str(), 1);
    static struct Cleanup {
      fs::path path;
      ~Cleanup() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
      }
    } cleanup{made};
    return made;
  }();
  return disk;
}

// An 82-byte AppleDouble file with Finder info (type 'TEXT', creator 'ttxt') and no fork.
inline std::vector<char> SidecarBytes() {
  std::vector<char> out(82, 0);
  const unsigned char header[] = {0x00, 0x05, 0x16, 0x07, 0x00, 0x02, 0x00, 0x00};
  std::memcpy(out.data(), header, sizeof header);
  std::memset(out.data() + 8, ' ', 16);
  const unsigned char entries[] = {0,  2, 0, 0, 0, 9, 0, 0, 0,  50, 0, 0, 0,
                                   32, 0, 0, 0, 2, 0, 0, 0, 82, 0,  0, 0, 0};
  std::memcpy(out.data() + 24, entries, sizeof entries);
  std::memcpy(out.data() + 50, "TEXTttxt", 8);
  return out;
}

// A folder of `count` entries: 90% files, 5% folders, 5% files with a "._" sidecar, made in
// an order unrelated to their names.
inline void MakeMixedFolder(const fs::path& folder, int count) {
  fs::create_directories(folder);
  static const std::vector<char> sidecar = SidecarBytes();
  for (int n = 0; n < count; ++n) {
    int i = static_cast<int>((static_cast<unsigned>(n) * 7919u) % static_cast<unsigned>(count));
    std::string name = "item " + std::to_string(i);
    if (i % 20 == 0) {
      fs::create_directory(folder / name);
    } else {
      std::ofstream(folder / (name + ".txt")) << i;
      if (i % 20 == 1) {
        std::ofstream(folder / ("._" + name + ".txt"), std::ios::binary)
            .write(sidecar.data(), static_cast<std::streamsize>(sidecar.size()));
      }
    }
  }
}

// The folder "<label> <count>" on the run's disk, in the mix above (empty for 0), made once.
inline const fs::path& MixedFolder(const std::string& label, int count) {
  static std::map<std::string, fs::path> made;
  std::string leaf = label + " " + std::to_string(count);
  if (auto it = made.find(leaf); it != made.end()) return it->second;
  fs::path path = Disk() / leaf;
  if (count > 0) {
    MakeMixedFolder(path, count);
  } else {
    fs::create_directories(path);
  }
  return made[leaf] = path;
}

using Clock = std::chrono::steady_clock;
inline double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// The toolbox side and the plain Linux side of one row, timed alternately in one run. The
// benchmark's own time is the toolbox side; the counters give both per item and their ratio.
struct Sides {
  double toolbox = 0, raw = 0;
  void Report(benchmark::State& state, double items) {
    state.counters["toolbox_us_per_item"] = toolbox * 1e6 / (items * state.iterations());
    state.counters["raw_us_per_item"] = raw * 1e6 / (items * state.iterations());
    state.counters["ratio"] = raw > 0 ? toolbox / raw : 0;
  }
};

// The plain loop a listing needs of Linux: readdir, one lstat per entry and one read of each
// sidecar. Returns the entries a listing shows (sidecars and dot files left out).
inline size_t RawListing(const fs::path& folder) {
  size_t listed = 0;
  char buffer[512];
  DIR* dir = opendir(folder.c_str());
  if (!dir) return 0;
  while (dirent* d = readdir(dir)) {
    std::string path = folder.string() + "/" + d->d_name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    if (d->d_name[0] == '.' && d->d_name[1] == '_') {
      int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd >= 0) {
        benchmark::DoNotOptimize(read(fd, buffer, sizeof buffer));
        close(fd);
      }
      continue;
    }
    if (d->d_name[0] != '.') ++listed;
  }
  closedir(dir);
  return listed;
}

// 100,000 entries only with --large (building and walking it takes minutes here).
inline bool gLarge = false;
inline std::vector<int64_t> Sizes() {
  std::vector<int64_t> sizes = {1000, 10000};
  if (gLarge) sizes.push_back(100000);
  return sizes;
}

// Registers each named row at every size, timed by the row itself, in milliseconds.
using Row = std::pair<const char*, void (*)(benchmark::State&)>;
inline void RegisterRows(std::initializer_list<Row> rows) {
  for (int64_t n : Sizes()) {
    for (auto [name, run] : rows)
      benchmark::RegisterBenchmark(name, run)->Arg(n)->UseManualTime()->Unit(
          benchmark::kMillisecond);
  }
}

}  // namespace bench

// A main that takes --large before handing the rest to Google Benchmark; benchmarks register
// themselves in a function called from here, so that the sizes are known.
#define VANTOREL_BENCHMARK_MAIN(registerAll)      \
  int main(int argc, char** argv) {               \
    std::vector<char*> rest;                      \
    for (int i = 0; i < argc; ++i) {              \
      if (std::strcmp(argv[i], "--large") == 0) { \
        bench::gLarge = true;                     \
      } else {                                    \
        rest.push_back(argv[i]);                  \
      }                                           \
    }                                             \
    int count = static_cast<int>(rest.size());    \
    benchmark::Initialize(&count, rest.data());   \
    registerAll();                                \
    benchmark::RunSpecifiedBenchmarks();          \
    benchmark::Shutdown();                        \
    return 0;                                     \
  }
