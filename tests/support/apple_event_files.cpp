/*
 * Stores Apple events as files of the bytes tb::ae::Serialize gives, and reads them back through
 * Deserialize. Saving writes a ".part" file beside the target and renames it only after a good
 * write.
 */
#include "tests/support/apple_event_files.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "toolbox/appleevents/descriptors.h"

namespace tb::test {

OSErr SaveAppleEvent(const AppleEvent& event, const std::filesystem::path& file) {
  std::vector<uint8_t> bytes = tb::ae::Serialize(event);
  std::filesystem::path part = file;
  part += ".part";
  {
    std::ofstream out(part, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // The inner scope closes the stream before the rename. A failed write returns ioErr and leaves
    // the ".part" file in place.
    if (!out) return ioErr;
  }
  std::error_code error;
  std::filesystem::rename(part, file, error);
  return error ? OSErr{ioErr} : OSErr{noErr};
}

OSErr LoadAppleEvent(const std::filesystem::path& file, AppleEvent* event) {
  std::ifstream in(file, std::ios::binary);
  // Any file that cannot be opened is reported as fnfErr, whatever the cause.
  if (!in) return fnfErr;
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return tb::ae::Deserialize(bytes, event);
}

}  // namespace tb::test
