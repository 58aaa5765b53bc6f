// Reads inside one event's dispatch are answered from what the same dispatch already read; the
// span ends with the dispatch, at a wait on other processes and at every change the toolbox
// makes. These tests dispatch real events through the toolbox (the loop and a direct send) and
// change the disk around and inside them, as another program and as the toolbox.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <CarbonEvents.h>
#include <DriverInput.h>
#include <LaunchServices.h>
#include "tests/toolbox/files/files_fixture.h"

namespace tb::test {
namespace {

namespace fs = std::filesystem;

constexpr UInt32 kProbeClass = 'VtSp';

// What one event's handler sees of its item "doc" (by FSSpec and by name) and of the folder
// (its entries by index, each with its FSSpec and FSRef, as a listing asks).
struct Seen {
  std::vector<std::string> names;
  OSErr doc = noErr;
  bool folder = false;
  bool locked = false;
  OSType type = 0;
  long size = 0;
};

std::function<void()>* gBody = nullptr;

OSStatus RunBody(EventHandlerCallRef, EventRef, void*) {
  (*gBody)();
  return noErr;
}

class ReadSpans : public FilesTest {
 public:
  using FilesTest::Spec;

  void SetUp() override {
    FilesTest::SetUp();
    EventTypeSpec type{kProbeClass, 1};
    ASSERT_EQ(
        InstallEventHandler(GetApplicationEventTarget(), RunBody, 1, &type, nullptr, &handler_),
        noErr);
  }
  void TearDown() override {
    RemoveEventHandler(handler_);
    FilesTest::TearDown();
  }

  // "Settled" holding "doc" (5 bytes, Finder info 'TEXT'/'ttxt' in its sidecar) and "other",
  // older than the file system's timestamp doubt, so that what is read of it can be trusted.
  void MakeSettledFolder() {
    folder_ = disk() / "Settled";
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    Touch(folder_ / "doc", "hello");
    Touch(folder_ / "other", "x");
    WriteBytes(folder_ / "._doc", Sidecar('TEXT'));
    usleep(60'000);
  }

  static std::vector<unsigned char> Sidecar(OSType type) {
    std::vector<unsigned char> bytes = MinimalAppleDouble();
    for (int i = 0; i < 4; ++i) bytes[50 + i] = static_cast<unsigned char>(type >> (24 - 8 * i));
    for (int i = 0; i < 4; ++i) bytes[54 + i] = "ttxt"[i];
    return bytes;
  }

  // One event, served by the event loop as any queued event is, or sent straight to its target
  // as menu tracking sends a menu's events.
  void Event(std::function<void()> body, bool queued = true) {
    gBody = &body;
    EventRef event = nullptr;
    ASSERT_EQ(CreateEvent(nullptr, kProbeClass, 1, 0, 0, &event), noErr);
    if (queued) {
      tb::events::PostEvent(event, GetApplicationEventTarget());
      tb::events::RunLoopOnce(0);
    } else {
      SendEventToEventTarget(event, GetApplicationEventTarget());
    }
    ReleaseEvent(event);
    gBody = nullptr;
  }

  Seen Probe() {
    Seen seen;
    ProbeDoc(&seen);
    UInt32 folderId = IdOf(folder_);
    for (SInt16 i = 1;; ++i) {
      CInfoPBRec pb{};
      Str name{};
      pb.hFileInfo.ioNamePtr = name.data();
      pb.hFileInfo.ioVRefNum = kVantorelSystemDiskVRefNum;
      pb.hFileInfo.ioDirID = static_cast<SInt32>(folderId);
      pb.hFileInfo.ioFDirIndex = i;
      if (PBGetCatInfoSync(&pb) != noErr) break;
      seen.names.push_back(FromP(name.data()));
      // What a listing asks next about each entry: its FSSpec and its FSRef.
      FSSpec spec;
      FSRef ref;
      if (FSMakeFSSpec(kVantorelSystemDiskVRefNum, static_cast<SInt32>(folderId), name.data(),
                       &spec) == noErr) {
        FSpMakeFSRef(&spec, &ref);
      }
    }
    return seen;
  }

  // The item by FSSpec and by name, as a handler asks about an item it already knows of.
  void ProbeDoc(Seen* seen) {
    FSSpec doc;
    seen->doc = Spec(":Settled:doc", &doc);
    if (seen->doc != noErr) return;
    CInfoPBRec pb{};
    Str name = P("doc");
    pb.hFileInfo.ioNamePtr = name.data();
    pb.hFileInfo.ioVRefNum = doc.vRefNum;
    pb.hFileInfo.ioDirID = doc.parID;
    seen->doc = PBGetCatInfoSync(&pb);
    seen->folder = pb.hFileInfo.ioFlAttrib & kioFlAttribDirMask;
    seen->locked = pb.hFileInfo.ioFlAttrib & kioFlAttribLockedMask;
    if (!seen->folder) {
      seen->type = pb.hFileInfo.ioFlFndrInfo.fdType;
      seen->size = pb.hFileInfo.ioFlLgLen;
    }
  }

  FSSpec Doc() { return MustSpec(":Settled:doc"); }

  EventHandlerRef handler_ = nullptr;
  fs::path folder_;
};

bool Lists(const Seen& seen, const std::string& name) {
  return std::find(seen.names.begin(), seen.names.end(), name) != seen.names.end();
}

struct Change {
  const char* what;
  std::function<void(ReadSpans&, const fs::path& folder)> change;
  std::function<void(const Seen&)> check;
};

// Changes by another program: between two events, each shows in the second.
const std::vector<Change>& OtherProgramChanges() {
  static const std::vector<Change> changes = {
      {"creates an item", [](auto&, auto& f) { WriteText(f / "new", "n"); },
       [](const Seen& s) { EXPECT_TRUE(Lists(s, "new")); }},
      {"deletes the item", [](auto&, auto& f) { fs::remove(f / "doc"); },
       [](const Seen& s) {
         EXPECT_EQ(s.doc, fnfErr);
         EXPECT_FALSE(Lists(s, "doc"));
       }},
      {"renames the item", [](auto&, auto& f) { fs::rename(f / "doc", f / "moved"); },
       [](const Seen& s) {
         EXPECT_EQ(s.doc, fnfErr);
         EXPECT_TRUE(Lists(s, "moved"));
       }},
      {"replaces it by renaming a new file over it (an editor's save)",
       [](auto&, auto& f) {
         WriteText(f / "doc.new", "hello, world");
         fs::rename(f / "doc.new", f / "doc");
       },
       [](const Seen& s) {
         ASSERT_EQ(s.doc, noErr);
         EXPECT_EQ(s.size, 12);
       }},
      {"replaces it with a folder",
       [](auto&, auto& f) {
         fs::remove(f / "doc");
         fs::create_directory(f / "doc");
       },
       [](const Seen& s) {
         ASSERT_EQ(s.doc, noErr);
         EXPECT_TRUE(s.folder);
       }},
      {"locks it (takes its write bits away)",
       [](auto&, auto& f) { chmod((f / "doc").c_str(), 0444); },
       [](const Seen& s) { EXPECT_TRUE(s.locked); }},
      {"writes to it", [](auto&, auto& f) { WriteText(f / "doc", "hello again"); },
       [](const Seen& s) { EXPECT_EQ(s.size, 11); }},
      {"rewrites its sidecar in place (new Finder info)",
       [](auto&, auto& f) { WriteBytes(f / "._doc", ReadSpans::Sidecar('APPL')); },
       [](const Seen& s) { EXPECT_EQ(s.type, 'APPL'); }},
      {"takes its sidecar away", [](auto&, auto& f) { fs::remove(f / "._doc"); },
       [](const Seen& s) { EXPECT_EQ(s.type, 0u); }},
  };
  return changes;
}

TEST_F(ReadSpans, AnotherProgramsChangeBetweenTwoEventsShowsInTheNext) {
  for (bool queued : {true, false}) {
    for (const Change& c : OtherProgramChanges()) {
      SCOPED_TRACE(std::string(c.what) + (queued ? ", events queued" : ", events sent"));
      MakeSettledFolder();
      Seen before;
      Event([&] { before = Probe(); }, queued);
      ASSERT_EQ(before.doc, noErr);
      ASSERT_EQ(before.type, 'TEXT');
      c.change(*this, folder_);
      Seen after;
      Event([&] { after = Probe(); }, queued);
      c.check(after);
    }
  }
}

// The same changes made while a handler runs a turn of the event loop (as a modal loop does):
// the wait ends the handler's span.
TEST_F(ReadSpans, AWaitInTheEventLoopEndsTheSpan) {
  for (const Change& c : OtherProgramChanges()) {
    SCOPED_TRACE(c.what);
    MakeSettledFolder();
    Seen after;
    Event([&] {
      ASSERT_EQ(Probe().doc, noErr);
      c.change(*this, folder_);
      tb::events::RunLoopOnce(0);
      after = Probe();
    });
    c.check(after);
  }
}

TEST_F(ReadSpans, TheToolboxsOwnChangeShowsToTheCallsAfterItInTheSameDispatch) {
  const Change kChanges[] = {
      {"creates an item",
       [](ReadSpans& t, auto&) {
         FSSpec spec;
         ASSERT_EQ(t.Spec(":Settled:new", &spec), fnfErr);
         ASSERT_EQ(FSpCreate(&spec, 'ttxt', 'TEXT', smSystemScript), noErr);
       },
       [](const Seen& s) { EXPECT_TRUE(Lists(s, "new")); }},
      {"deletes the item",
       [](ReadSpans& t, auto&) {
         FSSpec doc = t.Doc();
         ASSERT_EQ(FSpDelete(&doc), noErr);
       },
       [](const Seen& s) {
         EXPECT_EQ(s.doc, fnfErr);
         EXPECT_FALSE(Lists(s, "doc"));
       }},
      {"renames the item",
       [](ReadSpans& t, auto&) {
         FSSpec doc = t.Doc();
         ASSERT_EQ(FSpRename(&doc, P("moved").data()), noErr);
       },
       [](const Seen& s) {
         EXPECT_EQ(s.doc, fnfErr);
         EXPECT_TRUE(Lists(s, "moved"));
       }},
      {"locks it",
       [](ReadSpans& t, auto&) {
         FSSpec doc = t.Doc();
         ASSERT_EQ(FSpSetFLock(&doc), noErr);
       },
       [](const Seen& s) { EXPECT_TRUE(s.locked); }},
      {"sets its Finder info",
       [](ReadSpans& t, auto&) {
         FSSpec doc = t.Doc();
         FInfo info{};
         ASSERT_EQ(FSpGetFInfo(&doc, &info), noErr);
         info.fdType = 'APPL';
         ASSERT_EQ(FSpSetFInfo(&doc, &info), noErr);
       },
       [](const Seen& s) { EXPECT_EQ(s.type, 'APPL'); }},
      {"writes to it", [](ReadSpans& t, auto&) { AppendToDataFork(t.Doc(), " world"); },
       [](const Seen& s) { EXPECT_EQ(s.size, 11); }},
  };
  for (const Change& c : kChanges) {
    SCOPED_TRACE(c.what);
    MakeSettledFolder();
    Seen after;
    Event([&] {
      ASSERT_EQ(Probe().doc, noErr);
      c.change(*this, folder_);
      after = Probe();
    });
    c.check(after);
  }
}

// What Launch Services tells of an item, asked several times for each listed item (its name,
// its flags, its icon), follows the span as the File Manager's reads do: another program's
// change shows in the next event, the toolbox's own to the calls after it.
TEST_F(ReadSpans, LaunchServicesFactsFollowTheSpan) {
  auto isApplication = [&] {
    FSSpec doc = Doc();
    FSRef ref;
    LSItemInfoRecord info{};
    EXPECT_EQ(FSpMakeFSRef(&doc, &ref), noErr);
    EXPECT_EQ(LSCopyItemInfoForRef(&ref, kLSRequestBasicFlagsOnly, &info), noErr);
    return (info.flags & kLSItemInfoIsApplication) != 0;
  };
  for (bool queued : {true, false}) {
    SCOPED_TRACE(queued ? "events queued" : "events sent");
    MakeSettledFolder();
    bool before = true, after = false;
    Event([&] { before = isApplication(); }, queued);
    WriteBytes(folder_ / "._doc", Sidecar('APPL'));  // another program, in place
    Event([&] { after = isApplication(); }, queued);
    EXPECT_FALSE(before);
    EXPECT_TRUE(after);
  }
  MakeSettledFolder();
  bool before = true, after = false;
  Event([&] {
    before = isApplication();
    FSSpec doc = Doc();
    FInfo info{};
    ASSERT_EQ(FSpGetFInfo(&doc, &info), noErr);
    info.fdType = 'APPL';
    ASSERT_EQ(FSpSetFInfo(&doc, &info), noErr);
    after = isApplication();
  });
  EXPECT_FALSE(before);
  EXPECT_TRUE(after);
}

// Another program changes the item while a dispatch runs, after the dispatch read it; the
// toolbox's deletion, renaming or writing that follows acts on the disk as it is now.
TEST_F(ReadSpans, ChangingCallsCheckAfreshWhatTheSpanReadBefore) {
  struct Act {
    const char* what;
    std::function<void(const fs::path& folder)> prepare;    // before the dispatch
    std::function<void(const fs::path& folder)> meanwhile;  // inside it, after the reading
    std::function<void(ReadSpans&, const fs::path& folder)> act;
  };
  auto lock = [](const fs::path& f) { chmod((f / "doc").c_str(), 0444); };
  const Act kActs[] = {
      {"deleting an item another program locked", nullptr, lock,
       [](ReadSpans& t, auto& f) {
         FSSpec doc = t.Doc();
         EXPECT_EQ(FSpDelete(&doc), fLckdErr);
         EXPECT_TRUE(fs::exists(f / "doc"));
       }},
      {"deleting an item another program gave a sidecar to",
       [](auto& f) {
         fs::remove(f / "._doc");
         usleep(60'000);  // settled again: its snapshot, knowing no sidecar, is trusted
       },
       [](auto& f) { WriteBytes(f / "._doc", ReadSpans::Sidecar('TEXT')); },
       [](ReadSpans& t, auto& f) {
         FSSpec doc = t.Doc();
         EXPECT_EQ(FSpDelete(&doc), noErr);
         EXPECT_FALSE(fs::exists(f / "._doc")) << "the sidecar outlived its item";
       }},
      {"renaming an item another program replaced with a locked one", nullptr,
       [](auto& f) {
         WriteText(f / "doc.new", "locked");
         chmod((f / "doc.new").c_str(), 0444);
         fs::rename(f / "doc.new", f / "doc");
       },
       [](ReadSpans& t, auto& f) {
         FSSpec doc = t.Doc();
         EXPECT_EQ(FSpRename(&doc, P("renamed").data()), fLckdErr);
         EXPECT_TRUE(fs::exists(f / "doc"));
         EXPECT_FALSE(fs::exists(f / "renamed"));
       }},
      {"renaming an item another program renamed", nullptr,
       [](auto& f) { fs::rename(f / "doc", f / "moved"); },
       [](ReadSpans& t, auto& f) {
         FSSpec doc = t.Doc();
         EXPECT_EQ(FSpRename(&doc, P("renamed").data()), fnfErr);
         EXPECT_TRUE(fs::exists(f / "moved"));
         EXPECT_FALSE(fs::exists(f / "renamed"));
       }},
      {"opening for writing an item another program locked", nullptr, lock,
       [](ReadSpans& t, auto&) {
         FSSpec doc = t.Doc();
         SInt16 fork = 0;
         OSErr err = FSpOpenDF(&doc, fsRdWrPerm, &fork);
         EXPECT_TRUE(err == permErr || err == fLckdErr) << err;
         if (err == noErr) FSClose(fork);
       }},
  };
  for (const Act& a : kActs) {
    SCOPED_TRACE(a.what);
    MakeSettledFolder();
    if (a.prepare) a.prepare(folder_);
    Event([&] {
      ASSERT_EQ(Probe().doc, noErr);  // the item, its FSSpec and its sidecar read in this span
      a.meanwhile(folder_);
      a.act(*this, folder_);
    });
  }
}

}  // namespace
}  // namespace tb::test
