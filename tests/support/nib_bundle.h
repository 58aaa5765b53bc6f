// A small application bundle made in a test: an Info.plist and one English interface file, so
// that windows and menu bars come from a real nib through the public calls.
#pragma once

#include <CFBundle.h>

#include <filesystem>
#include <string>

namespace tb::test {

// Writes `bundle` with `nibText` as Contents/Resources/English.lproj/<nibName>.nib and opens it
// (the caller releases it); nullptr when it cannot be opened.
CFBundleRef MakeNibBundle(const std::filesystem::path& bundle, const std::string& nibName,
                          const std::string& nibText);

}  // namespace tb::test
