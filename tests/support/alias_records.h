// Alias records as the plug-in's stored lists hold them, for fixtures that write those files.
#pragma once

#include <Files.h>

#include <string>
#include <vector>

namespace tb::test {

// A stored record: a big-endian 4-byte length, then a new alias record of `item`.
std::vector<unsigned char> AliasRecordOf(const FSSpec& item);
// The FSSpec's name as text.
std::string NameOf(const FSSpec& spec);

}  // namespace tb::test
