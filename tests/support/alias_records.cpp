/*
 * Builds an alias record in the form fixtures store it: a new alias of the item, prefixed by its
 * length as a big-endian 4-byte count. Also gives an FSSpec's name as text.
 */
#include "tests/support/alias_records.h"

#include <Aliases.h>
#include <MacMemory.h>
#include <PascalStrings.h>
#include <gtest/gtest.h>

#include "tests/support/temp_system_disk.h"

namespace tb::test {

std::vector<unsigned char> AliasRecordOf(const FSSpec& item) {
  AliasHandle alias = nullptr;
  EXPECT_EQ(NewAlias(nullptr, &item, &alias), noErr);
  // When NewAlias gives no handle, the length written is 0 and no bytes follow.
  Size size = alias ? GetHandleSize(reinterpret_cast<Handle>(alias)) : 0;
  std::vector<unsigned char> out;
  PutBE32(out, static_cast<unsigned long>(static_cast<UInt32>(size)));
  if (!alias) return out;
  out.insert(out.end(), reinterpret_cast<unsigned char*>(*alias),
             reinterpret_cast<unsigned char*>(*alias) + size);
  DisposeHandle(reinterpret_cast<Handle>(alias));
  return out;
}

std::string NameOf(const FSSpec& spec) {
  return std::string(tb::PascalView(spec.name));
}

}  // namespace tb::test
