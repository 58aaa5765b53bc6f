/*
 * Builds a minimal bundle on disk, holding an Info.plist and one nib file under English.lproj, and
 * opens it with CFBundleCreate.
 */
#include "tests/support/nib_bundle.h"

#include <CFURL.h>

#include "tests/support/temp_system_disk.h"

namespace tb::test {

CFBundleRef MakeNibBundle(const std::filesystem::path& bundle, const std::string& nibName,
                          const std::string& nibText) {
  std::filesystem::create_directories(bundle / "Contents" / "Resources" / "English.lproj");
  // The identifier comes from the bundle folder's stem: "Test.bundle" gives com.example.Test.
  WriteText(bundle / "Contents" / "Info.plist",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            "<key>CFBundleIdentifier</key><string>com.example." +
                bundle.stem().string() +
                "</string><key>CFBundleDevelopmentRegion</key><string>English</string>"
                "</dict></plist>\n");
  WriteText(bundle / "Contents" / "Resources" / "English.lproj" / (nibName + ".nib"), nibText);
  std::string path = bundle.string();
  CFURLRef url = CFURLCreateFromFileSystemRepresentation(
      nullptr, reinterpret_cast<const UInt8*>(path.c_str()), CFIndex(path.size()), true);
  // The returned bundle is the caller's to release; CFBundleCreate gives null when the folder
  // cannot be opened as a bundle.
  CFBundleRef opened = CFBundleCreate(nullptr, url);
  CFRelease(url);
  return opened;
}

}  // namespace tb::test
