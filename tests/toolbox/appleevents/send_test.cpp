/*
 * Tests sending Apple events between processes. A ServingChild registers itself under signature
 * 'MACS' and installs an Echo and a Note handler, and the parent then addresses it by signature,
 * by a process serial number holding its pid, and by kernel pid. Echo replies carry the text plus
 * " back" and the sender's pid, so the parent can check that its own pid was recorded. Note writes
 * to a file under the temporary disk, which the parent polls. Further tests check that absent
 * targets fail at once with procNotFound, that malformed raw socket messages leave the child's
 * listener running, and that events a process sends to itself wait for the next event-loop turn.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "tests/support/serving_child.h"
#include "tests/support/temp_system_disk.h"
#include "toolbox/appleevents/send_receive.h"
#include "toolbox/events/event_loop.h"
#include "toolbox/processes/processes.h"

namespace {

namespace fs = std::filesystem;
using tb::test::ServingChild;

// Every event in these tests uses this class; the handlers are told apart by event ID.
constexpr AEEventClass kTestClass = 'tEST';
constexpr AEEventID kEcho = 'echo';
constexpr AEEventID kNote = 'note';

std::string TextParam(const AppleEvent* event, AEKeyword key) {
  char buffer[256];
  Size size = 0;
  if (AEGetParamPtr(event, key, typeUTF8Text, nullptr, buffer, sizeof buffer, &size) != noErr) {
    return "<none>";
  }
  return std::string(buffer, static_cast<size_t>(std::min<Size>(size, sizeof buffer)));
}

// Answers with the direct object and " back", and the sender's pid as the system saw it.
OSErr Echo(const AppleEvent* event, AppleEvent* reply, SRefCon) {
  // The direct object comes back with " back" appended, so "hi" becomes "hi back".
  std::string text = TextParam(event, keyDirectObject) + " back";
  AEPutParamPtr(reply, keyDirectObject, typeUTF8Text, text.data(), static_cast<Size>(text.size()));
  ProcessSerialNumber sender{};
  // The return code is ignored; if the attribute cannot be read, sender stays zeroed and the reply
  // carries pid 0. Only lowLongOfPSN is used, because ToPid puts the pid there.
  AEGetAttributePtr(event, keyOriginalAddressAttr, typeProcessSerialNumber, nullptr, &sender,
                    sizeof sender, nullptr);
  SInt32 pid = static_cast<SInt32>(sender.lowLongOfPSN);
  // 'spid' is the reply key that Ask reads back.
  AEPutParamPtr(reply, 'spid', typeSInt32, &pid, sizeof pid);
  return noErr;
}

// Records the direct object in the file the refcon names.
OSErr Note(const AppleEvent* event, AppleEvent*, SRefCon refcon) {
  // The refcon must point to an fs::path that outlives the handler: ServeAsFinder passes the
  // fixture's noted_, and the self-send test passes &noted_.
  tb::test::WriteText(*static_cast<fs::path*>(refcon), TextParam(event, keyDirectObject));
  return noErr;
}

// Fixture on a temporary system disk. noted_ names the file the Note handler writes, and it is
// rebuilt from root() in each SetUp.
class AppleEventSending : public tb::test::TempSystemDisk {
 protected:
  void SetUp() override {
    TempSystemDisk::SetUp();
    noted_ = root() / "noted.txt";
  }

  // The lambda returns 0 on success, or 1, 2 or 3 to name the setup step that failed.
  // ServeAsFinder returns what Start gives back, and each test requires 0.
  int ServeAsFinder(ServingChild& child) {
    // Only this path pointer is captured; it becomes the Note handler's refcon.
    fs::path* noted = &noted_;
    return child.Start([noted] {
      // 'MACS' is the signature that ToSignature later addresses.
      if (tb::processes::RegisterCurrentProcess('FNDR', 'MACS', "Finder", {}, 0) != noErr) return 1;
      if (AEInstallEventHandler(kTestClass, kEcho, NewAEEventHandlerUPP(Echo), nullptr, false))
        return 2;
      if (AEInstallEventHandler(kTestClass, kNote, NewAEEventHandlerUPP(Note), noted, false))
        return 3;
      return 0;
    });
  }

  // Builds a kTestClass event for the given address type and bytes, with text as its direct
  // object. None of the calls' errors are checked. The caller must dispose the returned event,
  // which Ask does itself.
  static AppleEvent Event(DescType addressType, const void* address, Size size, AEEventID id,
                          const std::string& text) {
    AEAddressDesc target;
    AECreateDesc(addressType, address, size, &target);
    AppleEvent event;
    AECreateAppleEvent(kTestClass, id, &target, kAutoGenerateReturnID, kAnyTransactionID, &event);
    AEPutParamPtr(&event, keyDirectObject, typeUTF8Text, text.data(),
                  static_cast<Size>(text.size()));
    AEDisposeDesc(&target);
    return event;
  }
  static AppleEvent ToSignature(OSType signature, AEEventID id, const std::string& text) {
    return Event(typeApplSignature, &signature, sizeof signature, id, text);
  }
  static AppleEvent ToPid(pid_t pid, AEEventID id, const std::string& text) {
    // The high word is 0 and the low word is the pid, which is the half Echo reads back.
    ProcessSerialNumber psn{0, static_cast<UInt32>(pid)};
    return Event(typeProcessSerialNumber, &psn, sizeof psn, id, text);
  }

  // Polls for the file the Note handler writes.
  std::string WaitForNote() {
    // Polls up to 200 times, 10 ms apart, so about two seconds, and stops as soon as the file
    // exists. It then reads whatever is there, so a timeout shows up as a string mismatch.
    for (int i = 0; i < 200 && !fs::exists(noted_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::string text;
    auto bytes = tb::test::ReadBytes(noted_);
    return std::string(bytes.begin(), bytes.end());
  }

  // Sends and waits; returns the reply's text and sender pid.
  static std::pair<std::string, SInt32> Ask(AppleEvent event) {
    // Takes the event by value and disposes it, so each call needs a freshly built event.
    AppleEvent reply;
    OSErr err = AESend(&event, &reply, kAEWaitReply, kAENormalPriority, 120, nullptr, nullptr);
    AEDisposeDesc(&event);
    EXPECT_EQ(err, noErr);
    SInt32 pid = 0;
    AEGetParamPtr(&reply, 'spid', typeSInt32, nullptr, &pid, sizeof pid, nullptr);
    std::string text = TextParam(&reply, keyDirectObject);
    AEDisposeDesc(&reply);
    return {text, pid};
  }

  fs::path noted_;
};

TEST_F(AppleEventSending, ReachesTheFinderBySignatureAndByProcessNumber) {
  ServingChild finder;
  ASSERT_EQ(ServeAsFinder(finder), 0);

  // The reply's pid must equal the parent's getpid(), which shows that the receiver saw the real
  // sender.
  EXPECT_EQ(Ask(ToSignature('MACS', kEcho, "hi")),
            std::make_pair(std::string("hi back"), getpid()));
  EXPECT_EQ(Ask(ToPid(finder.pid(), kEcho, "psn")).first, "psn back");

  // A message far larger than one socket buffer arrives in many reads.
  AppleEvent big = ToPid(finder.pid(), kEcho, "big");
  // 3 << 20 gives 3 MiB of 0x5A bytes: far above one socket buffer, yet below the 16 MB + 1 length
  // the raw-message test rejects.
  std::vector<uint8_t> bulk(3 << 20, 0x5A);
  AEPutParamPtr(&big, 'bulk', 'tdta', bulk.data(), static_cast<Size>(bulk.size()));
  EXPECT_EQ(Ask(big).first, "big back");

  AppleEvent note = ToPid(finder.pid(), kNote, "posted");
  // With kAENoReply the send does not wait for the handler, so the effect is observed through the
  // file.
  EXPECT_EQ(AESend(&note, nullptr, kAENoReply, kAEHighPriority, 600, nullptr, nullptr), noErr);
  AEDisposeDesc(&note);
  EXPECT_EQ(WaitForNote(), "posted");
}

TEST_F(AppleEventSending, UnhandledEventAnswersWithItsError) {
  ServingChild finder;
  ASSERT_EQ(ServeAsFinder(finder), 0);
  // 'nope' has no handler in the child. AESend still returns noErr, and the failure arrives as
  // keyErrorNumber in the reply.
  AppleEvent event = ToSignature('MACS', 'nope', "x");
  AppleEvent reply;
  ASSERT_EQ(AESend(&event, &reply, kAEWaitReply, kAENormalPriority, 120, nullptr, nullptr), noErr);
  SInt16 number = 0;
  EXPECT_EQ(AEGetParamPtr(&reply, keyErrorNumber, typeShortInteger, nullptr, &number, sizeof number,
                          nullptr),
            noErr);
  EXPECT_EQ(number, errAEEventNotHandled);
  AEDisposeDesc(&event);
  AEDisposeDesc(&reply);
}

TEST_F(AppleEventSending, NobodyThereIsProcNotFoundAtOnce) {
  ServingChild finder;
  ASSERT_EQ(ServeAsFinder(finder), 0);
  pid_t dead = finder.pid();
  finder.Kill();  // its socket file and registry entry stay behind
  // The leftover socket file makes this case a stale socket nobody listens on, not merely a
  // missing one.
  ASSERT_TRUE(fs::exists(runtime() / (std::to_string(dead) + ".sock")));

  SInt32 kernelPid = dead;
  // Four targets with no live receiver: an unknown signature, the dead child's signature, its PSN
  // and its kernel pid. Each is sent in both modes, so all eight sends must return procNotFound.
  AppleEvent events[] = {ToSignature('XXXX', kNote, "a"), ToSignature('MACS', kNote, "b"),
                         ToPid(dead, kNote, "c"),
                         Event(typeKernelProcessID, &kernelPid, sizeof kernelPid, kNote, "d")};
  auto start = std::chrono::steady_clock::now();
  for (AppleEvent& event : events) {
    for (AESendMode mode : {kAENoReply, kAEWaitReply}) {
      AppleEvent reply;
      EXPECT_EQ(AESend(&event, &reply, mode, kAEHighPriority, 600, nullptr, nullptr), procNotFound);
    }
    AEDisposeDesc(&event);
  }
  // Each send passes a timeout of 600, yet all eight together must finish in under a second, so
  // none waited for a reply.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  // No Note handler ran for any of the eight events.
  EXPECT_FALSE(fs::exists(noted_));
}

// Raw bytes straight to the child's socket.
void SendRaw(pid_t pid, const fs::path& runtime, const std::vector<uint8_t>& bytes) {
  // Connects to runtime()/<pid>.sock, the socket file the dead-target test expects to see.
  // MSG_NOSIGNAL keeps a peer that has already closed from raising SIGPIPE. The (void)! form
  // discards the send result.
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = (runtime / (std::to_string(pid) + ".sock")).string();
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  (void)!send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  close(fd);
}

TEST_F(AppleEventSending, BadMessagesAreDroppedAndTheListenerGoesOn) {
  ServingChild finder;
  ASSERT_EQ(ServeAsFinder(finder), 0);
  const std::vector<std::vector<uint8_t>> bad = {
      {0xFF, 0xFF, 0xFF, 0xFF, 'V', 'A', 'E', 'D'},              // length beyond the limit
      {0x01, 0x00, 0x00, 0x01},                                  // 16 MB + 1
      {0x00, 0x00, 0x00, 0x08, 'j', 'u', 'n', 'k', 0, 1, 2, 3},  // not a descriptor
      {0x00, 0x00, 0x00, 0x10, 'V', 'A'},                        // cut short
      {0x00, 0x00, 0x00, 0x10, 'V', 'A', 'E', 'D', 0, 1, 0, 0,   // a descriptor, not an event
       'l',  'o',  'n',  'g',  0,   0,   0,   0},
  };
  // Each bad message uses its own connection, so the listener has to drop each connection and keep
  // accepting new ones.
  for (const auto& bytes : bad) SendRaw(finder.pid(), runtime(), bytes);
  // After all five bad messages, a normal event is still answered and the child is still alive.
  EXPECT_EQ(Ask(ToSignature('MACS', kEcho, "still")).first, "still back");
  EXPECT_TRUE(finder.Running());
}

TEST_F(AppleEventSending, EventsToItselfAreHandledOnTheLoopsNextTurn) {
  // These handlers are installed in the test process itself, not in a child.
  ASSERT_EQ(AEInstallEventHandler(kTestClass, kNote, NewAEEventHandlerUPP(Note), &noted_, false),
            noErr);
  ASSERT_EQ(
      AEInstallEventHandler(kTestClass, typeWildCard, NewAEEventHandlerUPP(Echo), nullptr, false),
      noErr);
  AppleEvent note = ToPid(getpid(), kNote, "self");
  ASSERT_EQ(AESend(&note, nullptr, kAENoReply, kAEHighPriority, 600, nullptr, nullptr), noErr);
  AEDisposeDesc(&note);
  // Straight after the send, the note has not been handled yet; delivery to the own process is
  // queued until the loop turns.
  EXPECT_FALSE(fs::exists(noted_));
  // One turn of the event loop dispatches the queued note.
  tb::events::RunLoopOnce(0);
  EXPECT_EQ(WaitForNote(), "self");
  // A wildcard entry catches what has no exact one; asking itself answers at once.
  EXPECT_EQ(Ask(ToPid(getpid(), 'othr', "any")).first, "any back");
  // 'othr' has no exact handler, so the wildcard Echo answered, and the wait-reply send returned
  // without the test turning the loop.
  EXPECT_EQ(AERemoveEventHandler(kTestClass, typeWildCard, nullptr, false), noErr);
  // The second removal fails, which shows the first removed the only wildcard entry; the kNote
  // handler stays installed.
  EXPECT_EQ(AERemoveEventHandler(kTestClass, typeWildCard, nullptr, false), errAEHandlerNotFound);
}

}  // namespace
