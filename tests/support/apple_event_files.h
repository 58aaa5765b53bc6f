// Apple events kept as files of their flat bytes, so that a forked child can hand the events it
// received back to the test.
#pragma once

#include <AEDataModel.h>

#include <filesystem>

namespace tb::test {

// Written aside and renamed, so a reader never sees half a file.
OSErr SaveAppleEvent(const AppleEvent& event, const std::filesystem::path& file);
OSErr LoadAppleEvent(const std::filesystem::path& file, AppleEvent* event);

}  // namespace tb::test
