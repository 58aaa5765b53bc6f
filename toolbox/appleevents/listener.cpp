// The receiving side: this process's listening socket, the connections of senders, and
// handling the events they bring on the main thread. No sender can hold the others up: reads
// and writes never block, a connection that stops moving is closed, a full table makes room
// for a newcomer, and what senders make the process hold is bounded.
#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "toolbox/appleevents/channel.h"
#include "toolbox/appleevents/connection.h"
#include "toolbox/appleevents/frames.h"
#include "toolbox/appleevents/receive.h"
#include "toolbox/appleevents/self_queue.h"
#include "toolbox/appleevents/send_receive.h"
#include "toolbox/events/event_loop.h"
#include "toolbox/processes/exit_cleanup.h"
#include "toolbox/processes/registry.h"

namespace tb::ae {
namespace {

// What a connection may always hold of its message, whatever the others hold: small requests
// go through while large ones wait for room.
constexpr size_t kOwnRoom = 64 * 1024;
// One whole message with its length.
constexpr size_t kMostHeld = kMaxMessageBytes + 4;
// Messages of one connection handled in a turn: the rest wait for the next, after the other
// connections have had theirs, so that one sender's burst keeps nobody waiting long.
constexpr int kTurnShare = 32;

struct Listener {
  pid_t owner = 0;  // differs from getpid() in a forked child, which must not serve the parent's
  files::Fd socket;
  std::string path;
  std::vector<Connection> connections;
  ListenerLimits limits;
  bool dispatching = false;
};

Listener& State() {
  static Listener listener;
  return listener;
}

// A forked child inherits the descriptors but not the role: it forgets them without touching
// the parent's socket file.
void ForgetInherited(Listener& l) {
  if (l.owner == getpid()) return;
  l.socket.reset();
  l.connections.clear();
  l.path.clear();
  l.owner = getpid();
}

Clock::duration IdleLimit(const Listener& l) {
  return std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(std::max(0.0, l.limits.idleSeconds)));
}

size_t HeldByAll(const Listener& l) {
  size_t held = 0;
  for (const Connection& c : l.connections) held += c.reader.held();
  return held;
}

// How much more of its message a connection may read, with `used` held by all.
size_t RoomFor(const Connection& c, size_t used, const ListenerLimits& limits) {
  size_t held = c.reader.buffered();
  if (held >= kMostHeld) return 0;
  size_t own = held < kOwnRoom ? kOwnRoom - held : 0;
  size_t shared = limits.bufferedBytes > used ? limits.bufferedBytes - used : 0;
  return std::min(kMostHeld - held, std::max(own, shared));
}

// Reads within the room left, keeping the count of what all connections hold.
void ReadInto(Connection& c, size_t* used, const ListenerLimits& limits) {
  size_t before = c.reader.held();
  c.Read(RoomFor(c, *used, limits));
  *used = *used - before + c.reader.held();
}

// Handles the whole messages a connection holds; returns how many. The time spent is added to
// `busy`: no connection could be read meanwhile.
int HandleMessages(Connection& c, const ListenerLimits& limits, Clock::duration* busy) {
  int handled = 0;
  std::vector<uint8_t> body, reply;
  while (!c.closed && handled < kTurnShare) {
    auto status = c.reader.Next(&body);
    if (status == MessageReader::Status::kNeedMore) break;
    Clock::time_point start = Clock::now();
    // A bad length or a body that is no event: nothing after it can be trusted either.
    if (status == MessageReader::Status::kBad || !CarryOut(body, c.peer, &reply)) {
      c.closed = true;
      break;
    }
    ++handled;
    c.served = true;
    c.since = Clock::now();
    *busy += c.since - start;
    c.Queue(std::move(reply));
    if (c.Unread() > limits.unreadReplyBytes) c.closed = true;
  }
  return handled;
}

int HandleOwnEvents() {
  int handled = 0;
  AppleEvent event;
  while (TakeOwnEvent(&event)) {
    SetSender(&event, getpid());
    DispatchAppleEvent(&event, nullptr);
    AEDisposeDesc(&event);
    ++handled;
  }
  return handled;
}

// Closes the connections that sat silent, half-sent or unread past the limit. One that holds a
// whole message has sent what it had to, however late the loop came to read it.
void CloseIdle(Listener& l, Clock::time_point now) {
  Clock::duration limit = IdleLimit(l);
  for (Connection& c : l.connections) {
    if (now - c.since > limit && !c.reader.HasMessage()) c.closed = true;
  }
}

// Makes room for a newcomer. A connection whose sender has had its answers goes first; else the
// one that waited longest, from the sender that holds the most.
void MakeRoom(Listener& l) {
  std::map<pid_t, size_t> count;
  for (const Connection& c : l.connections) ++count[c.peer];
  auto worse = [&](const Connection& a, const Connection& b) {
    if (a.Done() != b.Done()) return a.Done();
    if (count[a.peer] != count[b.peer]) return count[a.peer] > count[b.peer];
    return a.since < b.since;
  };
  auto victim = std::min_element(l.connections.begin(), l.connections.end(), worse);
  if (victim != l.connections.end()) l.connections.erase(victim);
}

// Takes the waiting connections, at most a table's worth per turn, and handles what each has
// sent already (a sender writes before it is accepted).
int AcceptAll(Listener& l, size_t* used, Clock::duration* busy) {
  int handled = 0;
  for (size_t accepted = 0; accepted < std::max<size_t>(l.limits.connections, 1); ++accepted) {
    int fd = accept4(l.socket.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      break;
    }
    files::Fd owned(fd);
    ucred cred{};
    socklen_t length = sizeof cred;
    // The directory is private, but a peer of another user must never be served.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || cred.uid != geteuid()) {
      continue;
    }
    while (l.connections.size() >= std::max<size_t>(l.limits.connections, 1)) MakeRoom(l);
    Connection c;
    c.fd = std::move(owned);
    c.peer = cred.pid;
    c.since = Clock::now();
    ReadInto(c, used, l.limits);
    handled += HandleMessages(c, l.limits, busy);
    l.connections.push_back(std::move(c));
  }
  return handled;
}

short EventsFor(const Connection& c, size_t used, const ListenerLimits& limits) {
  short events = 0;
  if (!c.inputEnded && RoomFor(c, used, limits) > 0) events |= POLLIN;
  if (c.HasReplies()) events |= POLLOUT;
  return events;
}

// Waits no longer than until the first connection's limit.
int WaitMillis(const Listener& l, int pollMillis) {
  if (l.connections.empty()) return pollMillis;
  Clock::time_point first = kNoDeadline;
  for (const Connection& c : l.connections) first = std::min(first, c.since + IdleLimit(l));
  int untilFirst = PollTimeout(first);
  return pollMillis < 0 ? untilFirst : std::min(pollMillis, untilFirst);
}

// What a wait watches: the listening socket first, then each connection; and how long it may
// last at most (-1: no limit) given `pollMillis`.
std::vector<pollfd> PollSet(const Listener& l, size_t used, int* pollMillis) {
  std::vector<pollfd> fds;
  if (l.socket) fds.push_back({l.socket.get(), POLLIN, 0});
  for (const Connection& c : l.connections) {
    fds.push_back({c.fd.get(), EventsFor(c, used, l.limits), 0});
  }
  bool waiting = std::any_of(l.connections.begin(), l.connections.end(),
                             [](const Connection& c) { return c.reader.HasMessage(); });
  if (HasOwnEvents() || waiting) *pollMillis = 0;
  *pollMillis = WaitMillis(l, *pollMillis);
  return fds;
}

// One wait on the sockets and the handling of what came; returns the events handled.
int ServeOnce(Listener& l, int pollMillis) {
  size_t used = HeldByAll(l);
  std::vector<pollfd> fds = PollSet(l, used, &pollMillis);
  if (fds.empty()) {
    if (pollMillis != 0) poll(nullptr, 0, pollMillis);
  } else if (poll(fds.data(), fds.size(), pollMillis) < 0) {
    for (pollfd& p : fds) p.revents = 0;
  }
  size_t first = l.socket ? 1 : 0;
  for (size_t i = 0; i < l.connections.size(); ++i) {
    Connection& c = l.connections[i];
    short revents = fds[first + i].revents;
    if (revents & (POLLOUT | POLLERR | POLLHUP)) c.Flush();
    if (!(revents & (POLLIN | POLLERR | POLLHUP)) || c.inputEnded) continue;
    if (RoomFor(c, used, l.limits) > 0) {
      ReadInto(c, &used, l.limits);
    } else if (revents & (POLLERR | POLLHUP)) {
      c.closed = true;  // gone, with a message that waited for room
    }
  }
  CloseIdle(l, Clock::now());
  std::erase_if(l.connections, [](const Connection& c) { return c.Finished(); });

  Clock::duration busy{};
  Clock::time_point start = Clock::now();
  int handled = HandleOwnEvents();
  busy += Clock::now() - start;
  for (Connection& c : l.connections) handled += HandleMessages(c, l.limits, &busy);
  if (l.socket && (fds[0].revents & POLLIN)) handled += AcceptAll(l, &used, &busy);
  // Nobody could send or read while handlers ran: that time is not held against anyone.
  for (Connection& c : l.connections) c.since += busy;
  std::erase_if(l.connections, [](const Connection& c) { return c.Finished(); });
  return handled;
}

}  // namespace

void SetListenerLimits(const ListenerLimits& limits) {
  State().limits = limits;
}

ListenerLimits CurrentListenerLimits() {
  return State().limits;
}

OSErr StartListening() {
  Listener& l = State();
  ForgetInherited(l);
  if (l.socket) return noErr;
  processes::EnsureRegistered();
  auto path = SocketPath(getpid());
  if (!path) return permErr;
  files::Fd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) return ioErr;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path->c_str(), path->size() + 1);
  unlink(path->c_str());  // left by an earlier process with this pid
  // Marked for removal before it exists: a signal ending the process between the bind and the
  // marking would leave the socket behind.
  processes::RemoveWhenEnding(processes::OwnFile::socket, *path);
  auto failed = [&] {
    unlink(path->c_str());
    processes::RemoveWhenEnding(processes::OwnFile::socket, "");
    return ioErr;
  };
  if (bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return failed();
  chmod(path->c_str(), 0600);
  if (listen(fd.get(), 32) != 0) return failed();
  l.socket = std::move(fd);
  l.path = *path;
  events::SetLoopSource([](EventTimeout maxSeconds) { ProcessPendingEvents(maxSeconds); });
  events::SetLoopSourceWait([] {
    const Listener& l = State();
    int millis = -1;
    events::SourceWait wait;
    wait.fds = PollSet(l, HeldByAll(l), &millis);
    wait.longest = millis < 0 ? -1 : millis / 1000.0;
    return wait;
  });
  return noErr;
}

void StopListening() {
  Listener& l = State();
  ForgetInherited(l);
  if (!l.path.empty()) {
    unlink(l.path.c_str());
    processes::RemoveWhenEnding(processes::OwnFile::socket, "");
  }
  l.socket.reset();
  l.connections.clear();
  l.path.clear();
  events::SetLoopSource(nullptr);
  events::SetLoopSourceWait(nullptr);
}

int ProcessPendingEvents(double timeoutSeconds) {
  Listener& l = State();
  ForgetInherited(l);
  if (l.dispatching) return 0;
  l.dispatching = true;
  Clock::time_point deadline =
      timeoutSeconds < 0 ? kNoDeadline
                         : Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(timeoutSeconds));
  int handled = 0;
  // A connection or a partial message wakes the wait without an event to handle: wait on
  // until one is handled or the time is up.
  do {
    if (!l.socket && l.connections.empty() && !HasOwnEvents()) {
      // Nothing can arrive: wait out a bounded time, never an unbounded one.
      if (deadline != kNoDeadline) poll(nullptr, 0, PollTimeout(deadline));
      break;
    }
    handled = ServeOnce(l, PollTimeout(deadline));
  } while (handled == 0 && Clock::now() < deadline);
  l.dispatching = false;
  return handled;
}

}  // namespace tb::ae
