/*
 * Moves bytes for one connection without blocking. Read drains the socket into the message reader
 * within a byte budget. Queue and Flush push replies out in order, keeping a partial write's
 * offset in written_ so the next Flush resumes where the socket stopped.
 */
#include "toolbox/appleevents/connection.h"

#include <errno.h>
#include <sys/socket.h>

#include <algorithm>

namespace tb::ae {

size_t Connection::Read(size_t room) {
  uint8_t chunk[65536];
  size_t total = 0;
  // Ends at end of input or on an error; EAGAIN only ends this round, while any other error marks
  // the connection closed.
  while (room > 0 && !inputEnded && !closed) {
    ssize_t n = recv(fd.get(), chunk, std::min(sizeof chunk, room), 0);
    if (n > 0) {
      reader.Append({chunk, static_cast<size_t>(n)});
      total += static_cast<size_t>(n);
      room -= static_cast<size_t>(n);
    } else if (n == 0) {
      inputEnded = true;
    } else if (errno != EINTR) {
      if (errno != EAGAIN && errno != EWOULDBLOCK) closed = true;
      break;
    }
  }
  return total;
}

void Connection::Queue(std::vector<uint8_t> message) {
  if (message.empty()) return;
  // queued_ counts whole replies, including the front one, which Unread subtracts.
  queued_ += message.size();
  replies_.push_back(std::move(message));
  Flush();
}

void Connection::Flush() {
  while (!replies_.empty() && !closed) {
    const std::vector<uint8_t>& front = replies_.front();
    ssize_t n = send(fd.get(), front.data() + written_, front.size() - written_,
                     MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      written_ += static_cast<size_t>(n);
      // Only progress in writing refreshes since, so a sender that stops reading its replies runs
      // out of time.
      since = Clock::now();
      if (written_ == front.size()) {
        queued_ -= front.size();
        replies_.pop_front();
        written_ = 0;
      }
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;
    } else if (n == 0 || errno != EINTR) {
      closed = true;  // the sender is gone
    }
  }
}

}  // namespace tb::ae
