// Item hints: the paths of the folders holding an event's items outside the system disk travel
// with the event, and the receiver finds those items by their folder's ID. It keeps only hints
// that hold, and only so many.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include <string>
#include <vector>

#include <HostProcesses.h>
#include <PascalStrings.h>
#include "tests/support/serving_child.h"
#include "tests/support/temp_system_disk.h"
#include "toolbox/appleevents/item_hints.h"
#include "toolbox/files/path_hints.h"
#include "toolbox/files/volumes.h"

namespace {

namespace fs = std::filesystem;

constexpr AEEventClass kTestClass = 'tEST';
constexpr AEEventID kWhere = 'wher';

// Answers with the path of the item the direct object names, or the error of finding it.
OSErr Where(const AppleEvent* event, AppleEvent* reply, SRefCon) {
  FSSpec spec;
  FSRef ref;
  UInt8 path[1024];
  OSErr err = AEGetParamPtr(event, keyDirectObject, typeFSS, nullptr, &spec, sizeof spec, nullptr);
  if (err == noErr) err = FSpMakeFSRef(&spec, &ref);
  if (err == noErr) err = FSRefMakePath(&ref, path, sizeof path);
  if (err != noErr) return err;
  return AEPutParamPtr(reply, keyDirectObject, typeUTF8Text, path,
                       static_cast<Size>(std::strlen(reinterpret_cast<char*>(path))));
}

class ItemHints : public tb::test::TempSystemDisk {
 protected:
  void TearDown() override {
    tb::files::SetPathHintLimit(formerLimit_);
    TempSystemDisk::TearDown();
  }

  // A folder outside the system disk that this process has not met, with a file in it, and
  // the ID the toolbox gives it.
  std::pair<fs::path, SInt32> UnmetFolder(const std::string& name) {
    fs::path path = fs::canonical(root()) / "outside" / name;
    fs::create_directories(path);
    tb::test::WriteText(path / "file", "x");
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    return {path,
            static_cast<SInt32>(tb::files::NodeId(*tb::files::RootVolume(), st.st_dev, st.st_ino))};
  }

  static std::string Line(SInt16 vRefNum, SInt32 id, const std::string& path) {
    return std::to_string(vRefNum) + " " + std::to_string(id) + " " + path + "\n";
  }

  // Takes the hints as a received event brings them.
  static void Receive(const std::string& lines) {
    AppleEvent event;
    AECreateAppleEvent(kTestClass, kWhere, nullptr, kAutoGenerateReturnID, kAnyTransactionID,
                       &event);
    AEPutAttributePtr(&event, 'fsph', typeUTF8Text, lines.data(), static_cast<Size>(lines.size()));
    tb::ae::ApplyItemHints(&event);
    AEDisposeDesc(&event);
  }

  // What a request naming the file in the folder of that ID finds.
  static OSErr FindFileIn(SInt32 folderId) {
    FSSpec spec;
    return FSMakeFSSpec(kVantorelRootVRefNum, folderId, tb::PStr("file"), &spec);
  }

  size_t formerLimit_ = tb::files::SetPathHintLimit(1024);
};

TEST_F(ItemHints, ReceiverFindsItemsOutsideTheSystemDiskByTheirFolder) {
  tb::test::ServingChild receiver;
  ASSERT_EQ(receiver.Start([] {
    return AEInstallEventHandler(kTestClass, kWhere, NewAEEventHandlerUPP(Where), nullptr, false);
  }),
            0);
  // Made after the receiver started: only the event's hint can tell it where the folder is.
  auto [folder, id] = UnmetFolder("Shared");
  FSRef ref;
  FSSpec spec;
  std::string file = (folder / "file").string();
  ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(file.c_str()), &ref, nullptr), noErr);
  ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr), noErr);

  ProcessSerialNumber psn{0, static_cast<UInt32>(receiver.pid())};
  AEAddressDesc target;
  AECreateDesc(typeProcessSerialNumber, &psn, sizeof psn, &target);
  AppleEvent event, reply;
  AECreateAppleEvent(kTestClass, kWhere, &target, kAutoGenerateReturnID, kAnyTransactionID, &event);
  AEPutParamPtr(&event, keyDirectObject, typeFSS, &spec, sizeof spec);
  ASSERT_EQ(AESend(&event, &reply, kAEWaitReply, kAENormalPriority, 120, nullptr, nullptr), noErr);
  char path[1024] = {};
  Size size = 0;
  EXPECT_EQ(AEGetParamPtr(&reply, keyDirectObject, typeUTF8Text, nullptr, path, sizeof path, &size),
            noErr);
  EXPECT_EQ(std::string(path, static_cast<size_t>(size)), file);
  AEDisposeDesc(&event);
  AEDisposeDesc(&reply);
  AEDisposeDesc(&target);
}

TEST_F(ItemHints, HintsThatDoNotHoldAreNotKept) {
  auto [folder, id] = UnmetFolder("Real");
  struct stat st;
  ASSERT_EQ(stat((folder / "file").c_str(), &st), 0);
  auto fileId =
      static_cast<SInt32>(tb::files::NodeId(*tb::files::RootVolume(), st.st_dev, st.st_ino));
  const std::string folderPath = folder.string();
  const std::string lines[] = {
      Line(kVantorelRootVRefNum, id, folderPath + "/"),
      Line(kVantorelRootVRefNum, id, folderPath + "/."),
      Line(kVantorelRootVRefNum, id, folder.parent_path().string() + "/../outside/Real"),
      Line(kVantorelRootVRefNum, id, "outside/Real"),
      Line(kVantorelRootVRefNum, id ^ 0x5A5A, folderPath),
      Line(kVantorelRootVRefNum, fileId, folderPath + "/file"),
      Line(kVantorelSystemDiskVRefNum, id, folderPath),
      Line(kVantorelRootVRefNum, 123456, "/nonexistent/" + std::string(3000, 'n')),
  };
  size_t known = tb::files::RootVolume()->paths.size();
  for (const std::string& line : lines) {
    SCOPED_TRACE(line.substr(0, 120));
    Receive(line);
    EXPECT_EQ(tb::files::KeptPathHints(), 0u);
    EXPECT_EQ(tb::files::RootVolume()->paths.size(), known);
    EXPECT_EQ(FindFileIn(id), dirNFErr);
  }
}

TEST_F(ItemHints, OnlyTheLatestHintsAreKeptWhileTheyHold) {
  tb::files::SetPathHintLimit(4);
  std::vector<std::pair<fs::path, SInt32>> folders;
  std::string lines;
  for (int i = 0; i < 6; ++i) {
    folders.push_back(UnmetFolder("F" + std::to_string(i)));
    lines += Line(kVantorelRootVRefNum, folders.back().second, folders.back().first.string());
  }
  Receive(lines);
  EXPECT_EQ(tb::files::KeptPathHints(), 4u);
  EXPECT_EQ(FindFileIn(folders[0].second), dirNFErr);
  EXPECT_EQ(FindFileIn(folders[1].second), dirNFErr);

  // Another folder now where a hint points: the hint goes at its first use.
  fs::rename(folders[2].first, root() / "moved");
  fs::create_directories(folders[2].first);
  tb::test::WriteText(folders[2].first / "file", "x");
  EXPECT_EQ(FindFileIn(folders[2].second), dirNFErr);
  EXPECT_EQ(tb::files::KeptPathHints(), 3u);
  for (size_t i = 3; i < folders.size(); ++i) EXPECT_EQ(FindFileIn(folders[i].second), noErr);
}

}  // namespace
