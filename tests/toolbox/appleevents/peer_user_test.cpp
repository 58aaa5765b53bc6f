// Apple events come only from the same user: a child that drops to an unprivileged user and
// sends an event to this process is refused, and the event's handler never runs.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <AppleEvents.h>
#include "tests/support/temp_system_disk.h"
#include "toolbox/appleevents/frames.h"
#include "toolbox/host/HostProcesses.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr AEEventClass kTestClass = 'tEST';
constexpr AEEventID kNote = 'note';

OSErr Note(const AppleEvent* event, AppleEvent*, SRefCon refcon) {
  char buffer[256];
  Size size = 0;
  AEGetParamPtr(event, keyDirectObject, typeUTF8Text, nullptr, buffer, sizeof buffer, &size);
  tb::test::WriteText(*static_cast<fs::path*>(refcon),
                      std::string(buffer, static_cast<size_t>(std::min<Size>(size, 256))));
  return noErr;
}

// The message a sender puts on the socket for a note with this text.
std::vector<uint8_t> NoteMessage(const std::string& text) {
  ProcessSerialNumber psn{0, static_cast<UInt32>(getpid())};
  AEAddressDesc target;
  AECreateDesc(typeProcessSerialNumber, &psn, sizeof psn, &target);
  AppleEvent event;
  AECreateAppleEvent(kTestClass, kNote, &target, kAutoGenerateReturnID, kAnyTransactionID, &event);
  AEPutParamPtr(&event, keyDirectObject, typeUTF8Text, text.data(), static_cast<Size>(text.size()));
  std::vector<uint8_t> bytes = tb::ae::EncodeMessage(event);
  AEDisposeDesc(&event);
  AEDisposeDesc(&target);
  return bytes;
}

// What the sending child got as far as.
enum SendResult { kSent = 0, kConnectRefused = 1, kNoSocket = 2, kCouldNotDrop = 3 };

// Forks a sender that becomes `uid` (when not this user) and writes `bytes` to `socketPath`.
int SendFromChild(const fs::path& socketPath, const std::vector<uint8_t>& bytes, bool drop) {
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (drop && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
      _exit(kCouldNotDrop);
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) _exit(kNoSocket);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      _exit(kConnectRefused);
    }
    (void)!send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    close(fd);
    _exit(kSent);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

struct PeerCase {
  const char* label;
  // The folder and socket opened to everyone, so that only the check of the peer's user stands.
  bool opened;
  int expectedSend;
};

const PeerCase kPeerCases[] = {
    {"PrivateFolderKeepsThemOut", false, kConnectRefused},
    {"PeerCheckRefusesThemInside", true, kSent},
};

class PeerUser : public tb::test::TempSystemDisk, public ::testing::WithParamInterface<PeerCase> {
 protected:
  void SetUp() override {
    TempSystemDisk::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "sending as another user needs root";
    noted_ = root() / "noted.txt";
    ASSERT_EQ(AEInstallEventHandler(kTestClass, kNote, NewAEEventHandlerUPP(Note), &noted_, false),
              noErr);
    ASSERT_EQ(tb::ae::StartListening(), noErr);
    socket_ = runtime() / (std::to_string(getpid()) + ".sock");
    ASSERT_TRUE(fs::exists(socket_));
  }
  void TearDown() override {
    tb::ae::StopListening();
    TempSystemDisk::TearDown();
  }
  // Serves for a while, long enough for anything sent to arrive.
  void Serve() {
    for (int i = 0; i < 10; ++i) tb::ae::ProcessPendingEvents(0.02);
  }

  fs::path noted_;
  fs::path socket_;
};

TEST_P(PeerUser, EventFromAnotherUserIsRefused) {
  const PeerCase& c = GetParam();
  if (c.opened) {
    fs::permissions(root(), fs::perms::all);
    fs::permissions(runtime(), fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(socket_, fs::perms::all);
  }
  EXPECT_EQ(SendFromChild(socket_, NoteMessage("intruder"), true), c.expectedSend);
  Serve();
  EXPECT_FALSE(fs::exists(noted_)) << "the event of another user was carried out";

  // The same message from this user goes through: the refusal was the user's, nothing else.
  EXPECT_EQ(SendFromChild(socket_, NoteMessage("friend"), false), kSent);
  for (int i = 0; i < 50 && !fs::exists(noted_); ++i) Serve();
  auto bytes = tb::test::ReadBytes(noted_);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "friend");
}

INSTANTIATE_TEST_SUITE_P(Senders, PeerUser, ::testing::ValuesIn(kPeerCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
