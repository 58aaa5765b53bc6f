// A sidecar with Finder info and a resource fork, byte for byte as the formats document lays
// it out (the two-entry layout the original platform writes), written out here so a reader
// and a writer agreeing on a mistake fail.
#include <gtest/gtest.h>

#include <Files.h>
#include <MacErrors.h>
#include "tests/support/rewrite_trials.h"
#include "tests/toolbox/files/files_fixture.h"

namespace tb::files {
namespace {

using tb::test::Ascii;
using tb::test::Concat;
using tb::test::Hex;
using tb::test::Zeros;

class StoredBytes : public tb::test::FilesTest {};

TEST_F(StoredBytes, SidecarWithFinderInfoAndResourceFork) {
  Touch(disk() / "Letter", "data stays in the file");
  FSSpec spec = MustSpec(":Letter");
  FInfo info{};
  ASSERT_EQ(FSpGetFInfo(&spec, &info), noErr);
  info.fdType = 'TEXT';
  info.fdCreator = 'ttxt';
  info.fdFlags = kHasBeenInited | kIsInvisible;
  info.fdLocation = {0x0102, 0x0304};
  ASSERT_EQ(FSpSetFInfo(&spec, &info), noErr);
  SInt16 ref = 0;
  ASSERT_EQ(FSpOpenRF(&spec, fsRdWrPerm, &ref), noErr);
  long count = 5;
  ASSERT_EQ(FSWrite(ref, &count, "fork!"), noErr);
  ASSERT_EQ(FSClose(ref), noErr);

  const auto expected = Concat({
      Hex("00051607 00020000"),
      Ascii("Mac OS X        "),
      Hex("0002"),
      Hex("00000009 00000032 00000020"),  // Finder info at 50, 32 bytes
      Hex("00000002 00000052 00000005"),  // resource fork at 82, 5 bytes
      // fdType, fdCreator, fdFlags (inited | invisible), location (v 0x0102, h 0x0304), fdFldr
      Hex("54455854 74747874 4100 01020304 0000"),
      Zeros(16),
      Ascii("fork!"),
  });
  EXPECT_EQ(tb::test::ReadBytes(disk() / "._Letter"), expected);
  EXPECT_EQ(tb::test::ReadBytes(disk() / "Letter"), Ascii("data stays in the file"));
}

}  // namespace
}  // namespace tb::files
