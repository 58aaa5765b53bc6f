// One sender's connection to this process's socket: the message it is sending, the replies it
// has yet to read, and the time the listener judges it by. Nothing here ever blocks.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "toolbox/appleevents/channel.h"
#include "toolbox/appleevents/frames.h"
#include "toolbox/files/posix.h"

namespace tb::ae {

struct Connection {
  files::Fd fd;
  pid_t peer = 0;
  MessageReader reader;
  // When it began waiting for its next message, or last took reply bytes: a connection that
  // neither finishes a message nor reads for too long is closed.
  Clock::time_point since;
  bool inputEnded = false;  // the sender shut its side; its replies still go out
  bool closed = false;
  bool served = false;  // at least one of its messages was handled

  // Reads what is there, at most `room` bytes; returns how many were read.
  size_t Read(size_t room);
  // Queues a reply's message and writes what the socket takes now.
  void Queue(std::vector<uint8_t> message);
  // Writes queued replies until the socket takes no more.
  void Flush();
  bool HasReplies() const { return !replies_.empty(); }
  // Reply bytes waiting behind the reply being written.
  size_t Unread() const { return replies_.empty() ? 0 : queued_ - replies_.front().size(); }
  // Served, with nothing in progress and every reply written: closing it costs its sender
  // nothing it asked for.
  bool Done() const { return served && reader.buffered() == 0 && replies_.empty(); }
  // Closed, or ended by the sender with nothing left to handle or to write.
  bool Finished() const {
    return closed || (inputEnded && replies_.empty() && !reader.HasMessage());
  }

 private:
  std::deque<std::vector<uint8_t>> replies_;  // the front one partly written
  size_t written_ = 0;                        // of the front one
  size_t queued_ = 0;                         // bytes of every queued reply
};

}  // namespace tb::ae
