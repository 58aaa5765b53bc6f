/*
 * Turns a Linux path into an FSSpec through an FSRef; either call failing, as for a missing item,
 * gives false.
 */
#include "desktop/script/item_paths.h"

#include <string>

#include <MacErrors.h>

namespace desktop::script {

bool SpecForPath(const std::filesystem::path& path, FSSpec* spec) {
  std::error_code error;
  std::string absolute = std::filesystem::absolute(path, error).lexically_normal().string();
  if (error) return false;
  // A trailing slash is dropped, so "dir/" and "dir" give the same item, while "/" keeps its one
  // slash.
  if (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
  FSRef ref;
  return FSPathMakeRef(reinterpret_cast<const UInt8*>(absolute.c_str()), &ref, nullptr) == noErr &&
         FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, spec, nullptr) == noErr;
}

}  // namespace desktop::script
