// A temporary system disk with helpers for alias records and alias files.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <Aliases.h>
#include "tests/toolbox/files/files_fixture.h"
#include "toolbox/core/memory.h"

namespace tb::test {

// An AliasHandle is a Handle to the record, so DisposeHandle releases it.
struct AliasDisposer {
  void operator()(AliasPtr* h) const { DisposeHandle(reinterpret_cast<Handle>(h)); }
};
using OwnedAlias = std::unique_ptr<AliasPtr, AliasDisposer>;

// The whole handle is copied, sized by GetHandleSize rather than by the record's own length field.
inline std::vector<unsigned char> AliasBytes(AliasHandle h) {
  auto* p = reinterpret_cast<unsigned char*>(*h);
  return {p, p + GetHandleSize(reinterpret_cast<Handle>(h))};
}

// The bytes go into a new handle as they are; nothing checks that they form a valid record.
inline OwnedAlias AliasFromBytes(const std::vector<unsigned char>& bytes) {
  Handle h = tb::NewHandleWith(bytes.data(), static_cast<Size>(bytes.size()));
  return OwnedAlias(reinterpret_cast<AliasHandle>(h));
}

// One string for the volume, parent ID and name lets tests compare specs with EXPECT_EQ and read
// the failure.
inline std::string Describe(const FSSpec& s) {
  return std::to_string(s.vRefNum) + " " + std::to_string(s.parID) + " " + FromP(s.name);
}

class AliasTest : public FilesTest {
 protected:
  // The path goes to an FSRef and then to an FSSpec. A failure is an EXPECT, so the test goes on
  // with a zeroed spec.
  FSSpec SpecAt(const std::filesystem::path& path) {
    FSRef ref = Ref(path);
    FSSpec spec{};
    EXPECT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr), noErr)
        << path;
    return spec;
  }
  // With no file to be relative to, the alias is made from the target alone. On failure the result
  // holds null.
  OwnedAlias AliasTo(const std::filesystem::path& path) {
    FSSpec spec = SpecAt(path);
    AliasHandle h = nullptr;
    EXPECT_EQ(NewAlias(nullptr, &spec, &h), noErr) << path;
    return OwnedAlias(h);
  }
  // Reading the info first keeps the flags and other fields as they are.
  void SetTypeCreator(const std::filesystem::path& path, OSType type, OSType creator) {
    FSSpec spec = SpecAt(path);
    FInfo info{};
    ASSERT_EQ(FSpGetFInfo(&spec, &info), noErr);
    info.fdType = type;
    info.fdCreator = creator;
    ASSERT_EQ(FSpSetFInfo(&spec, &info), noErr);
  }
};

}  // namespace tb::test
