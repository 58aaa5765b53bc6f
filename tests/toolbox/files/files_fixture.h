// A temporary system disk with helpers to reach its items through the File Manager.
#pragma once

#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include <Files.h>
#include "tests/support/temp_system_disk.h"

namespace tb::test {

using Str = std::array<unsigned char, 256>;

inline Str P(const std::string& text) {
  Str out{};
  out[0] = static_cast<unsigned char>(text.size());
  std::copy(text.begin(), text.end(), out.begin() + 1);
  return out;
}

inline std::string FromP(const unsigned char* p) {
  return std::string(p + 1, p + 1 + p[0]);
}

// The 82-byte minimal layout file servers write: Finder info (32 bytes) and an empty fork.
inline std::vector<unsigned char> MinimalAppleDouble() {
  std::vector<unsigned char> out;
  PutBE32(out, 0x00051607);
  PutBE32(out, 0x00020000);
  out.resize(out.size() + 16, ' ');
  PutBE16(out, 2);
  for (auto [id, offset, length] : {std::array<unsigned long, 3>{9, 50, 32}, {2, 82, 0}}) {
    PutBE32(out, id);
    PutBE32(out, offset);
    PutBE32(out, length);
  }
  out.resize(82, 0);
  return out;
}

// Appends `text` to a file's data fork through the File Manager, as a program writing it does.
inline void AppendToDataFork(const FSSpec& spec, const std::string& text) {
  SInt16 fork = 0;
  ASSERT_EQ(FSpOpenDF(&spec, fsRdWrPerm, &fork), noErr);
  ASSERT_EQ(SetFPos(fork, fsFromLEOF, 0), noErr);
  long count = static_cast<long>(text.size());
  ASSERT_EQ(FSWrite(fork, &count, text.data()), noErr);
  ASSERT_EQ(FSClose(fork), noErr);
}

class FilesTest : public TempSystemDisk {
 protected:
  // The FSSpec of a toolbox partial path (":Folder:file") from the system disk's root.
  OSErr Spec(const std::string& partial, FSSpec* spec) {
    return FSMakeFSSpec(kVantorelSystemDiskVRefNum, fsRtDirID, P(partial).data(), spec);
  }
  FSSpec MustSpec(const std::string& partial) {
    FSSpec spec{};
    EXPECT_EQ(Spec(partial, &spec), noErr) << partial;
    return spec;
  }
  FSRef Ref(const std::filesystem::path& path) {
    FSRef ref{};
    EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr)
        << path;
    return ref;
  }
  UInt32 IdOf(const std::filesystem::path& path) {
    FSRef ref = Ref(path);
    FSCatalogInfo info{};
    EXPECT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNodeID, &info, nullptr, nullptr, nullptr), noErr);
    return info.nodeID;
  }
  void Touch(const std::filesystem::path& path, const std::string& text = "") {
    WriteText(path, text);
  }
};

}  // namespace tb::test
