#include "toolbox/appleevents/frames.h"

#include <algorithm>

#include "toolbox/core/byte_codec.h"

namespace tb::ae {
namespace {

// Room a reader keeps between messages.
constexpr size_t kKeptRoom = 64 * 1024;

}  // namespace

std::vector<uint8_t> EncodeMessage(const AppleEvent& event) {
  std::vector<uint8_t> body = Serialize(event);
  if (body.size() > kMaxMessageBytes) return {};
  core::ByteWriter message;
  message.PutU32(static_cast<uint32_t>(body.size()));
  message.PutBytes(body);
  return message.Take();
}

void MessageReader::Append(std::span<const uint8_t> bytes) {
  if (bad_) return;
  // Drop what was handed out before growing, so the buffer stays one message long at most.
  if (start_ > 0 && (start_ == buffer_.size() || start_ >= buffer_.size() / 2)) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

bool MessageReader::HasMessage() const {
  core::ByteReader in(std::span<const uint8_t>(buffer_).subspan(start_));
  uint32_t length = 0;
  return bad_ || (in.ReadU32(&length) && (length > kMaxMessageBytes || in.remaining() >= length));
}

MessageReader::Status MessageReader::Next(std::vector<uint8_t>* body) {
  if (bad_) return Status::kBad;
  core::ByteReader in(std::span<const uint8_t>(buffer_).subspan(start_));
  uint32_t length = 0;
  if (!in.ReadU32(&length)) return Status::kNeedMore;
  if (length > kMaxMessageBytes) {
    bad_ = true;
    buffer_.clear();
    start_ = 0;
    return Status::kBad;
  }
  std::span<const uint8_t> bytes;
  if (!in.ReadBytes(length, &bytes)) return Status::kNeedMore;
  body->assign(bytes.begin(), bytes.end());
  start_ += in.position();
  if (start_ == buffer_.size()) {
    // All handed out: a large message's room is given back rather than kept for the next.
    buffer_.clear();
    start_ = 0;
    if (buffer_.capacity() > kKeptRoom) buffer_.shrink_to_fit();
  }
  return Status::kMessage;
}

OSErr DecodeEvent(std::span<const uint8_t> body, AppleEvent* out) {
  OSErr err = Deserialize(body, out);
  if (err != noErr) return err;
  if (out->descriptorType != typeAppleEvent) {
    AEDisposeDesc(out);
    return errAECorruptData;
  }
  return noErr;
}

}  // namespace tb::ae
