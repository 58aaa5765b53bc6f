// The requests sent to the Finder, as a Finder process receives them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include <MacErrors.h>
#include "finder/finder_requests.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/recording_finder.h"

namespace {

using tb::test::AddressTypeOf;
using tb::test::EventClassOf;
using tb::test::EventIDOf;
using tb::test::FSSpecNameOf;
using tb::test::ParamTypeOf;
using tb::test::RecordingFinder;

class FinderRequests : public tb::test::PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    // Running this process as front under 'hOST' means FindFinderProcess sees no Finder until
    // StartFinder, and IsFront can later show whether a request brought the Finder forward or left
    // this process in front.
    BeFrontProcess('hOST');  // the Finder alone answers to 'MACS'
    doc_ = MakeFile("Users/Shared/doc.txt", "text");
    app_ = MakeFolder("Applications/Editor.app");
    folder_ = MakeFolder("Users/Shared/Box");
  }
  void TearDown() override {
    // OnlyEvent frees only the batch it held before, so the events from the last call are freed
    // here, before the recording Finder is stopped.
    RecordingFinder::Dispose(events_);
    finder_.Stop();
    PluginFixture::TearDown();
  }

  void StartFinder() { ASSERT_TRUE(finder_.Start(root() / "received")); }
  // The one event the Finder got since the last call (the test fails on any other count).
  const AppleEvent& OnlyEvent() {
    // The previous batch is freed first, so a reference returned earlier is good only until the
    // next call or TearDown.
    RecordingFinder::Dispose(events_);
    events_ = finder_.Sync();
    EXPECT_EQ(events_.size(), 1u);
    // When the count check fails on an empty batch, the test still gets a readable typeNull event,
    // not an out-of-range element.
    static AppleEvent none{typeNull, nullptr};
    return events_.empty() ? none : events_[0];
  }
  static std::string NameParam(const AppleEvent& event, AEKeyword key) {
    FSSpec spec{};
    if (AEGetParamPtr(&event, key, typeFSS, nullptr, &spec, sizeof spec, nullptr) != noErr) {
      return "<none>";
    }
    return FSSpecNameOf(spec);
  }
  static bool ReplyWanted(const AppleEvent& event) {
    // Starting at true makes an event without the attribute count as wanting a reply, so
    // EXPECT_FALSE passes only when the event says no reply outright.
    Boolean wanted = true;
    AEGetAttributePtr(&event, keyReplyRequestedAttr, typeBoolean, nullptr, &wanted, sizeof wanted,
                      nullptr);
    return wanted;
  }
  ProcessSerialNumber AddressedProcess(const AppleEvent& event) {
    ProcessSerialNumber psn{};
    AEGetAttributePtr(&event, keyAddressAttr, typeProcessSerialNumber, nullptr, &psn, sizeof psn,
                      nullptr);
    return psn;
  }
  OSType AddressedSignature(const AppleEvent& event) {
    // This stays 0 when the address can't be coerced to a signature, as with a process-number
    // address, so it never equals 'MACS' by accident.
    OSType signature = 0;
    AEGetAttributePtr(&event, keyAddressAttr, typeApplSignature, nullptr, &signature,
                      sizeof signature, nullptr);
    return signature;
  }
  bool IsFront(const ProcessSerialNumber& psn) {
    ProcessSerialNumber front{};
    Boolean same = false;
    GetFrontProcess(&front);
    SameProcess(&front, &psn, &same);
    return same;
  }
  AEDescList ItemList(std::initializer_list<FSSpec> items) {
    AEDescList list;
    // With index 0, AEPutPtr appends to the end, so the list keeps the order given: {doc_, app_}
    // reads back as "doc.txt", "Editor.app".
    AECreateList(nullptr, 0, false, &list);
    for (const FSSpec& item : items) AEPutPtr(&list, 0, typeFSS, &item, sizeof item);
    return list;
  }
  std::vector<std::string> ListNames(const AppleEvent& event) {
    std::vector<std::string> names;
    AEDescList list{typeNull, nullptr};
    // A missing direct object, or one that is not a list, gives an empty vector, so the comparison
    // with the expected names fails.
    if (AEGetParamDesc(&event, keyDirectObject, typeAEList, &list) != noErr) return names;
    long count = 0;
    AECountItems(&list, &count);
    // Apple Event list indices run from 1 to count inclusive.
    for (long i = 1; i <= count; ++i) {
      FSSpec spec{};
      AEKeyword key;
      DescType type;
      Size size;
      AEGetNthPtr(&list, i, typeFSS, &key, &type, &spec, sizeof spec, &size);
      // Each element must already be an FSSpec, not coerced into one from some other type.
      EXPECT_EQ(type, static_cast<DescType>(typeFSS));
      names.push_back(FSSpecNameOf(spec));
    }
    // AEGetParamDesc hands back a copy that the caller must dispose.
    AEDisposeDesc(&list);
    return names;
  }

  RecordingFinder finder_;
  std::vector<AppleEvent> events_;
  FSSpec doc_{}, app_{}, folder_{};
};

TEST_F(FinderRequests, FindsTheFinderByTypeAndSignature) {
  ProcessSerialNumber psn{};
  // Before StartFinder, the only process is this one, and its signature is 'hOST', not 'MACS'.
  EXPECT_FALSE(FindFinderProcess(&psn));  // only this process, signature 'hOST'
  StartFinder();
  ASSERT_TRUE(FindFinderProcess(&psn));
  Boolean same = false;
  ProcessSerialNumber expected = finder_.psn();
  SameProcess(&psn, &expected, &same);
  EXPECT_TRUE(same);
}

TEST_F(FinderRequests, OpenWithFinderGoesToItsProcessAndBringsItForward) {
  StartFinder();
  OpenWithFinder(&doc_);
  const AppleEvent& event = OnlyEvent();
  EXPECT_EQ(EventClassOf(event), static_cast<OSType>('aevt'));
  EXPECT_EQ(EventIDOf(event), static_cast<OSType>('odoc'));
  EXPECT_EQ(AddressTypeOf(event), static_cast<DescType>(typeProcessSerialNumber));
  // OpenWithFinder addresses the Finder by process number, unlike the signature address checked in
  // the next test.
  ProcessSerialNumber addressed = AddressedProcess(event), finder = finder_.psn();
  Boolean same = false;
  SameProcess(&addressed, &finder, &same);
  EXPECT_TRUE(same);
  EXPECT_EQ(ParamTypeOf(event, keyDirectObject), static_cast<DescType>(typeFSS));
  EXPECT_EQ(NameParam(event, keyDirectObject), "doc.txt");
  EXPECT_FALSE(ReplyWanted(event));
  // This request alone, among those sent by signature, also makes the Finder the front process.
  EXPECT_TRUE(IsFront(finder));
}

// SendFinderEvent: any class and ID, by signature, nothing brought forward.
TEST_F(FinderRequests, SendFinderEventAddressesTheSignature) {
  StartFinder();
  struct {
    AEEventClass eventClass;
    AEEventID id;
  } const requests[] = {{'aevt', 'odoc'}, {'misc', 'mvis'}, {'fndr', 'fupd'}};
  for (const auto& r : requests) {
    SendFinderEvent(r.eventClass, r.id, &doc_);
    const AppleEvent& event = OnlyEvent();
    EXPECT_EQ(EventClassOf(event), r.eventClass);
    EXPECT_EQ(EventIDOf(event), r.id);
    EXPECT_EQ(AddressTypeOf(event), static_cast<DescType>(typeApplSignature));
    EXPECT_EQ(AddressedSignature(event), static_cast<OSType>('MACS'));
    EXPECT_EQ(ParamTypeOf(event, keyDirectObject), static_cast<DescType>(typeFSS));
    EXPECT_EQ(NameParam(event, keyDirectObject), "doc.txt");
    EXPECT_FALSE(ReplyWanted(event));
  }
  // None of the three sends changed the front process.
  EXPECT_FALSE(IsFront(finder_.psn()));
}

TEST_F(FinderRequests, OpenItemUsingThroughTheFinder) {
  StartFinder();
  struct {
    const FSSpec* application;
    const FSSpec* item;
    const char* direct;
    const char* usingApp;  // "<none>": no 'usin'
  } const cases[] = {
      {&app_, &doc_, "doc.txt", "Editor.app"},
      {nullptr, &doc_, "doc.txt", "<none>"},
      {&folder_, nullptr, "Box", "<none>"},  // no item: the "application" (a folder) opens
  };
  // Each case shows one rule: with both given, the item is the direct object and the application
  // is 'usin'; with no application, 'usin' is left out; with no item, the application itself
  // becomes the direct object.
  for (const auto& c : cases) {
    OpenItemUsing(c.application, c.item, nullptr);
    const AppleEvent& event = OnlyEvent();
    EXPECT_EQ(EventClassOf(event), static_cast<OSType>('aevt'));
    EXPECT_EQ(EventIDOf(event), static_cast<OSType>('odoc'));
    EXPECT_EQ(AddressTypeOf(event), static_cast<DescType>(typeProcessSerialNumber));
    EXPECT_EQ(NameParam(event, keyDirectObject), c.direct);
    EXPECT_EQ(NameParam(event, keyAEUsing), c.usingApp);
    // The type of 'usin' is checked only where the case expects one to be sent.
    if (std::string(c.usingApp) != "<none>") {
      EXPECT_EQ(ParamTypeOf(event, keyAEUsing), static_cast<DescType>(typeFSS));
    }
  }
  EXPECT_FALSE(IsFront(finder_.psn()));
}

TEST_F(FinderRequests, OpenItemUsingARunningProcessGoesToThatProcess) {
  StartFinder();  // it stands for the running application here
  ProcessSerialNumber process = finder_.psn();
  // Given a running process, the event is addressed to that process, carries no 'usin', and brings
  // the process to the front.
  OpenItemUsing(&app_, &doc_, &process);
  const AppleEvent& event = OnlyEvent();
  EXPECT_EQ(EventIDOf(event), static_cast<OSType>('odoc'));
  EXPECT_EQ(AddressTypeOf(event), static_cast<DescType>(typeProcessSerialNumber));
  EXPECT_EQ(NameParam(event, keyDirectObject), "doc.txt");
  EXPECT_EQ(ParamTypeOf(event, keyAEUsing), static_cast<DescType>(typeNull));
  EXPECT_TRUE(IsFront(process));
}

TEST_F(FinderRequests, DeleteAndCopyCarryAListOfItems) {
  StartFinder();
  // One list serves both requests and is disposed only after the second one has been checked.
  AEDescList items = ItemList({doc_, app_});
  DeleteWithFinder(&items);
  {
    const AppleEvent& event = OnlyEvent();
    EXPECT_EQ(EventClassOf(event), static_cast<OSType>('core'));
    EXPECT_EQ(EventIDOf(event), static_cast<OSType>('delo'));
    EXPECT_EQ(AddressedSignature(event), static_cast<OSType>('MACS'));
    EXPECT_EQ(ParamTypeOf(event, keyDirectObject), static_cast<DescType>(typeAEList));
    EXPECT_EQ(ListNames(event), (std::vector<std::string>{"doc.txt", "Editor.app"}));
    EXPECT_FALSE(ReplyWanted(event));
  }
  // Besides the same item list, the copy request names its destination folder under
  // keyAEInsertHere.
  CopyWithFinder(&items, &folder_);
  {
    const AppleEvent& event = OnlyEvent();
    EXPECT_EQ(EventClassOf(event), static_cast<OSType>('core'));
    EXPECT_EQ(EventIDOf(event), static_cast<OSType>('clon'));
    EXPECT_EQ(AddressedSignature(event), static_cast<OSType>('MACS'));
    EXPECT_EQ(ParamTypeOf(event, keyDirectObject), static_cast<DescType>(typeAEList));
    EXPECT_EQ(ListNames(event), (std::vector<std::string>{"doc.txt", "Editor.app"}));
    EXPECT_EQ(ParamTypeOf(event, keyAEInsertHere), static_cast<DescType>(typeFSS));
    EXPECT_EQ(NameParam(event, keyAEInsertHere), "Box");
  }
  AEDisposeDesc(&items);
  EXPECT_FALSE(IsFront(finder_.psn()));
}

// With no Finder every request ends at once and quietly, the front process untouched.
TEST_F(FinderRequests, NoFinderRunningEndsQuickly) {
  ProcessSerialNumber self{};
  GetCurrentProcess(&self);
  AEDescList items = ItemList({doc_});
  // All six requests together must finish well under five seconds, so none of them may wait on a
  // reply or a timeout.
  auto start = std::chrono::steady_clock::now();
  OpenWithFinder(&doc_);
  SendFinderEvent('misc', 'mvis', &doc_);
  OpenItemUsing(&app_, &doc_, nullptr);
  OpenItemUsing(nullptr, &folder_, nullptr);
  DeleteWithFinder(&items);
  CopyWithFinder(&items, &folder_);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // BeFrontProcess made this process front in SetUp, and no request may change that.
  EXPECT_TRUE(IsFront(self));
  AEDisposeDesc(&items);
}

// A Finder that has died (its registry entry and socket left behind) is no Finder either.
TEST_F(FinderRequests, AFinderThatDiedIsPassedOver) {
  StartFinder();
  pid_t dead = finder_.pid();
  // SIGKILL gives the Finder no chance to run its own exit handling before Stop is called.
  kill(dead, SIGKILL);
  finder_.Stop();
  ProcessSerialNumber psn{};
  EXPECT_FALSE(FindFinderProcess(&psn));
  // No check follows: the test passes only if this call returns, without hanging or crashing.
  OpenWithFinder(&doc_);  // goes nowhere
}

}  // namespace
