// Info.plist on hostile bytes (XML or binary property lists), read from a bundle on disk as the
// process registry reads it: libplist's parser and the toolbox's typed accessors after it.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "toolbox/processes/bundle_info.h"

namespace {

// Never destroyed, so that the exit handler removing the folder can still read it.
const std::filesystem::path& Bundle() {
  static const auto* bundle = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vantorel-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) abort();
    auto* dir = new std::filesystem::path(std::filesystem::path(pattern) / "Fuzz.bundle");
    std::filesystem::create_directories(*dir / "Contents");
    atexit([] { std::filesystem::remove_all(Bundle().parent_path()); });
    return dir;
  }();
  return *bundle;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path& bundle = Bundle();
  FILE* out = fopen((bundle / "Contents" / "Info.plist").c_str(), "wb");
  if (!out) abort();
  if (size) fwrite(data, 1, size, out);
  fclose(out);

  (void)tb::processes::ReadBundleFacts(bundle);

  return 0;
}
