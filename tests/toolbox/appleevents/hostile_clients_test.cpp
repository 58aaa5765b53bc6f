// Hostile clients of the same user against a serving process: none can lock the others out,
// stall them, or make the process hold what it reads without bound. Each runs against a child
// with short limits, so that every wait here is bounded and brief.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/serving_child.h"
#include "tests/support/temp_system_disk.h"
#include "toolbox/appleevents/frames.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using tb::test::ServingChild;

constexpr AEEventClass kTestClass = 'tEST';
constexpr AEEventID kEcho = 'echo';

OSErr Echo(const AppleEvent* event, AppleEvent* reply, SRefCon) {
  char text[64];
  Size size = 0;
  AEGetParamPtr(event, keyDirectObject, typeUTF8Text, nullptr, text, sizeof text, &size);
  std::string answer = std::string(text, static_cast<size_t>(std::min<Size>(size, 64))) + " back";
  if (reply) {
    AEPutParamPtr(reply, keyDirectObject, typeUTF8Text, answer.data(),
                  static_cast<Size>(answer.size()));
  }
  return noErr;
}

constexpr AEEventID kCount = 'cnt ';

// Adds one byte to the file the refcon names.
OSErr Count(const AppleEvent*, AppleEvent*, SRefCon refcon) {
  std::ofstream(*static_cast<fs::path*>(refcon), std::ios::app) << '.';
  return noErr;
}

AppleEvent TestEvent(pid_t pid, AEEventID id, const std::string& text) {
  ProcessSerialNumber psn{0, static_cast<UInt32>(pid)};
  AEAddressDesc target;
  AECreateDesc(typeProcessSerialNumber, &psn, sizeof psn, &target);
  AppleEvent event;
  AECreateAppleEvent(kTestClass, id, &target, kAutoGenerateReturnID, kAnyTransactionID, &event);
  AEPutParamPtr(&event, keyDirectObject, typeUTF8Text, text.data(), static_cast<Size>(text.size()));
  AEDisposeDesc(&target);
  return event;
}

// The bytes a sender puts on the socket.
std::vector<uint8_t> Message(pid_t pid, AEEventID id, const std::string& text, bool waitReply) {
  AppleEvent event = TestEvent(pid, id, text);
  Boolean wanted = waitReply;
  AEPutAttributePtr(&event, keyReplyRequestedAttr, typeBoolean, &wanted, sizeof wanted);
  std::vector<uint8_t> bytes = tb::ae::EncodeMessage(event);
  AEDisposeDesc(&event);
  return bytes;
}

class HostileClients : public tb::test::TempSystemDisk {
 protected:
  // A child serving echo requests with these limits.
  void SetUp() override {
    TempSystemDisk::SetUp();
    counted_ = root() / "counted";
  }

  // A child serving echo and count requests with these limits.
  void Serve(const tb::ae::ListenerLimits& limits) {
    fs::path* counted = &counted_;
    ASSERT_EQ(server_.Start([limits, counted] {
      tb::ae::SetListenerLimits(limits);
      if (AEInstallEventHandler(kTestClass, kEcho, NewAEEventHandlerUPP(Echo), nullptr, false) ||
          AEInstallEventHandler(kTestClass, kCount, NewAEEventHandlerUPP(Count), counted, false))
        return 1;
      return 0;
    }),
              0);
  }

  // The count requests carried out, once `expected` are or two seconds have passed.
  size_t Counted(size_t expected) {
    auto count = [&] { return tb::test::ReadBytes(counted_).size(); };
    for (int i = 0; i < 200 && count() < expected; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return count();
  }

  // A raw connection to the server's socket, as a hostile client makes it.
  int Connect() {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = (runtime() / (std::to_string(server_.pid()) + ".sock")).string();
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    fds_.push_back(fd);
    return fd;
  }

  // Writes what the socket takes without waiting longer than `patience` for room; returns the
  // bytes written.
  static size_t Push(int fd, std::span<const uint8_t> bytes,
                     std::chrono::milliseconds patience = std::chrono::milliseconds(300)) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n > 0) {
        done += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno != EAGAIN) break;
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, static_cast<int>(patience.count())) <= 0) break;
    }
    return done;
  }

  // Whether the server closed the connection within `within`, waited for without reading (a
  // closed peer hangs the socket up whatever it holds). What the server sent before is then
  // read and counted in `received`.
  static bool ClosedByServer(int fd, std::chrono::milliseconds within, size_t* received = nullptr) {
    pollfd p{fd, 0, 0};
    if (poll(&p, 1, static_cast<int>(within.count())) <= 0 || !(p.revents & POLLHUP)) return false;
    char buffer[65536];
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
      if (received) *received += static_cast<size_t>(n);
    }
    return true;
  }

  // Whether an ordinary client is answered within two seconds.
  bool Answered(const std::string& text) {
    AppleEvent event = TestEvent(server_.pid(), kEcho, text), reply;
    OSErr err = AESend(&event, &reply, kAEWaitReply, kAENormalPriority, 120, nullptr, nullptr);
    AEDisposeDesc(&event);
    char answer[64] = {};
    Size size = 0;
    if (err == noErr) {
      AEGetParamPtr(&reply, keyDirectObject, typeUTF8Text, nullptr, answer, sizeof answer, &size);
    }
    AEDisposeDesc(&reply);
    EXPECT_EQ(err, noErr);
    return err == noErr && std::string(answer, static_cast<size_t>(size)) == text + " back";
  }

  void TearDown() override {
    for (int fd : fds_) close(fd);
    server_.Stop();
    TempSystemDisk::TearDown();
  }

  ServingChild server_;
  std::vector<int> fds_;
  fs::path counted_;
};

TEST_F(HostileClients, IdleConnectionsFillingTheTableMakeRoomForNewcomers) {
  Serve({.connections = 4, .idleSeconds = 60});
  for (int i = 0; i < 8; ++i) Connect();
  EXPECT_TRUE(Answered("first"));
  EXPECT_TRUE(Answered("second"));
  // The oldest idle connections gave way; the newest are still there.
  EXPECT_TRUE(ClosedByServer(fds_.front(), std::chrono::milliseconds(500)));
}

// A connection whose sender has had its answer gives way before one still waiting for its own.
TEST_F(HostileClients, AnsweredConnectionsGiveWayFirst) {
  Serve({.connections = 2, .idleSeconds = 60});
  int waiting = Connect();
  int answered = Connect();
  std::vector<uint8_t> request = Message(server_.pid(), kEcho, "one", true);
  ASSERT_EQ(Push(answered, request), request.size());
  pollfd p{answered, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 2000), 1);  // its reply is there
  EXPECT_TRUE(Answered("newcomer"));
  EXPECT_TRUE(ClosedByServer(answered, std::chrono::milliseconds(500)));
  EXPECT_FALSE(ClosedByServer(waiting, std::chrono::milliseconds(100)));
}

// The most one sender can put on the socket at once is handled a share per turn, and whole, even
// when the sender leaves at once.
TEST_F(HostileClients, BurstIsCarriedOutWholeAfterTheSenderLeft) {
  Serve({});
  std::vector<uint8_t> one = Message(server_.pid(), kCount, "", false), burst;
  for (int i = 0; i < 200; ++i) burst.insert(burst.end(), one.begin(), one.end());
  int fd = Connect();
  ASSERT_EQ(Push(fd, burst), burst.size());
  close(fd);
  fds_.clear();
  EXPECT_EQ(Counted(200), 200u);
}

// Silent or half-sent: what a client sends before it stops.
struct StopCase {
  const char* label;
  std::vector<uint8_t> bytes;
};

void PrintTo(const StopCase& c, std::ostream* out) {
  *out << c.label;
}

const StopCase kStopCases[] = {
    {"Silent", {}},
    {"HalfALength", {0x00, 0x00}},
    {"HalfABody", {0x00, 0x00, 0x00, 0x40, 'V', 'A', 'E', 'D', 0, 1}},
};

class StoppedClient : public HostileClients, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StoppedClient, IsClosedPastTheIdleLimit) {
  Serve({.idleSeconds = 0.3});
  int fd = Connect();
  ASSERT_EQ(Push(fd, GetParam().bytes), GetParam().bytes.size());
  auto start = Clock::now();
  EXPECT_TRUE(ClosedByServer(fd, std::chrono::seconds(3)));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(250));
  EXPECT_TRUE(Answered("after"));
}

INSTANTIATE_TEST_SUITE_P(Clients, StoppedClient, ::testing::ValuesIn(kStopCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(HostileClients, ClientThatNeverReadsItsRepliesCostsOnlyItself) {
  Serve({.idleSeconds = 60, .unreadReplyBytes = 16 * 1024});
  int fd = Connect();
  std::vector<uint8_t> one = Message(server_.pid(), kEcho, "flood", true);
  std::vector<uint8_t> flood;
  for (int i = 0; i < 20000; ++i) flood.insert(flood.end(), one.begin(), one.end());
  Push(fd, flood);
  EXPECT_TRUE(Answered("meanwhile"));
  size_t received = 0;
  EXPECT_TRUE(ClosedByServer(fd, std::chrono::seconds(3), &received));
  // What the socket buffers and the bound allow, far from the 20,000 replies it asked for.
  EXPECT_LT(received, size_t{1} << 19);
}

TEST_F(HostileClients, MessagesInProgressHoldNoMoreThanTheTotalBound) {
  Serve({.idleSeconds = 60, .bufferedBytes = 1 << 20});
  // Eight senders each start a 4 MiB message and push as much of it as is taken.
  constexpr uint32_t kLength = 4 << 20;
  std::vector<uint8_t> message(4 + kLength, 0x5A);
  message[0] = kLength >> 24;
  message[1] = (kLength >> 16) & 0xFF;
  message[2] = (kLength >> 8) & 0xFF;
  message[3] = kLength & 0xFF;
  std::vector<std::pair<int, size_t>> senders;  // socket, bytes taken
  for (int i = 0; i < 8; ++i) senders.push_back({Connect(), 0});
  // Room one leaves may be taken by the next: a second round settles it.
  for (int round = 0; round < 2; ++round) {
    for (auto& [fd, sent] : senders) {
      sent += Push(fd, std::span(message).subspan(sent), std::chrono::milliseconds(100));
    }
  }
  size_t taken = 0;
  for (const auto& [fd, sent] : senders) taken += sent;
  // Without a bound the server would read all 32 MiB; with it, 1 MiB, each sender's own 64 KiB
  // and what the sockets buffer.
  EXPECT_LT(taken, size_t{12} << 20);
  EXPECT_TRUE(Answered("small"));
}

}  // namespace
