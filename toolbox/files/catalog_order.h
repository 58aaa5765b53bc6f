// The order of a folder's entries in the original platform's catalog: names compared without
// regard to case, the way its HFS+ catalog compares them (decomposed, case folded, a few
// formatting code points ignored, then UTF-16 code unit by code unit).
#pragma once

#include <string>
#include <string_view>

namespace tb::files {

// The key two names are ordered by: the folded UTF-16 code units, each as two bytes high byte
// first, so that comparing keys byte by byte compares the code units (a folder of thousands
// is sorted by them). Names whose keys are equal are the same name to the original platform
// ("a" and "A"); Linux can hold both, and they then follow their bytes.
std::string CatalogKey(std::string_view linuxLeaf);

// Strict weak order of two entries by key, then by the Linux leaf's bytes.
bool CatalogBefore(std::string_view keyA, std::string_view leafA, std::string_view keyB,
                   std::string_view leafB);

}  // namespace tb::files
