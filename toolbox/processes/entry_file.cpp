// Entry file layout, big-endian:
//   'VPRC' (4), version 1 (2), reserved 0 (2), pid (4), start time (8), type (4),
//   signature (4), mode (4), name length (2) + UTF-8 name, path length (2) + path.
#include "toolbox/processes/entry_file.h"

#include <charconv>
#include <string_view>

#include "toolbox/core/byte_codec.h"
#include "toolbox/core/text.h"

namespace tb::processes {
namespace {

// A multi-character literal has an implementation-defined value. The writer and the reader use
// this same constant, so they agree when built alike.
constexpr uint32_t kMagic = 'VPRC';
constexpr uint16_t kVersion = 1;

// A 2-byte length, then that many bytes; false when longer than `limit` or than what is left.
bool ReadString(core::ByteReader& in, size_t limit, std::string* out) {
  uint16_t length = 0;
  std::span<const uint8_t> text;
  // The limit is checked before reading, so an oversized length fails even when that many bytes
  // follow.
  if (!in.ReadU16(&length) || length > limit || !in.ReadBytes(length, &text)) return false;
  out->assign(reinterpret_cast<const char*>(text.data()), text.size());
  return true;
}

void PutString(core::ByteWriter& out, const std::string& text) {
  // A 2-byte length followed by raw bytes with no terminator, the form ReadString reads back.
  out.PutU16(static_cast<uint16_t>(text.size()));
  out.PutBytes({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// Empty means no bundle. Otherwise the path must start with '/' and hold no NUL, so "/" alone
// passes.
bool ValidPath(const std::string& path) {
  return path.empty() || (path[0] == '/' && path.find('\0') == std::string::npos);
}

}  // namespace

// Writes fields in the layout order that ParseEntry reads them.
std::vector<uint8_t> EncodeEntry(const ProcessEntry& e) {
  core::ByteWriter out;
  out.PutU32(kMagic);
  out.PutU16(kVersion);
  out.PutU16(0);
  out.PutU32(static_cast<uint32_t>(e.pid));
  out.PutU64(e.startTime);
  out.PutU32(e.type);
  out.PutU32(e.signature);
  out.PutU32(e.mode);
  PutString(out, e.name);
  PutString(out, e.bundlePath);
  return out.Take();
}

std::optional<ProcessEntry> ParseEntry(std::span<const uint8_t> bytes) {
  // The size cap is applied before any field is read.
  if (bytes.size() > kMaxEntryBytes) return std::nullopt;
  core::ByteReader in(bytes);
  uint32_t magic, pid;
  uint16_t version, reserved;
  ProcessEntry e;
  if (!in.ReadU32(&magic) || magic != kMagic) return std::nullopt;
  if (!in.ReadU16(&version) || version != kVersion) return std::nullopt;
  // The reserved field is read past but its value is not checked.
  if (!in.ReadU16(&reserved) || !in.ReadU32(&pid) || !in.ReadU64(&e.startTime) ||
      !in.ReadU32(&e.type) || !in.ReadU32(&e.signature) || !in.ReadU32(&e.mode)) {
    return std::nullopt;
  }
  // Zero and anything above 0x7FFFFFFF are refused, so the cast to pid_t always yields a positive
  // pid.
  if (pid == 0 || pid > 0x7FFFFFFF) return std::nullopt;
  e.pid = static_cast<pid_t>(pid);
  // The name must also pass DecodeUtf8, or the whole entry is rejected.
  if (!ReadString(in, kMaxNameBytes, &e.name) || !DecodeUtf8(e.name)) return std::nullopt;
  if (!ReadString(in, kMaxPathBytes, &e.bundlePath) || !ValidPath(e.bundlePath)) {
    return std::nullopt;
  }
  return e;
}

namespace {

constexpr std::string_view kEntrySuffix = ".process";
constexpr std::string_view kSocketSuffix = ".sock";
constexpr std::string_view kTemporarySuffix = ".tmp";

std::optional<pid_t> PidOfDigits(std::string_view digits) {
  // Leading zeros are refused so each pid has one spelling: "042.process" is not pid 42. More than
  // 10 digits cannot be a 31-bit value.
  if (digits.empty() || digits.size() > 10 || digits[0] == '0') return std::nullopt;
  long value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars must consume every character. The range check still rejects 10-digit values such as
  // "2147483648".
  if (ec != std::errc() || end != digits.data() + digits.size() || value <= 0 ||
      value > 0x7FFFFFFF) {
    return std::nullopt;
  }
  return static_cast<pid_t>(value);
}

// The pid of "<pid><suffix>".
std::optional<pid_t> PidBefore(std::string_view name, std::string_view suffix) {
  // "123.process" gives 123; "abc.process" and "123.sock" with the entry suffix give nothing.
  if (!name.ends_with(suffix)) return std::nullopt;
  return PidOfDigits(name.substr(0, name.size() - suffix.size()));
}

}  // namespace

std::string EntryFileName(pid_t pid) {
  return std::to_string(pid) + std::string(kEntrySuffix);
}

std::optional<pid_t> PidOfEntryFileName(std::string_view name) {
  return PidBefore(name, kEntrySuffix);
}

std::string SocketFileName(pid_t pid) {
  return std::to_string(pid) + std::string(kSocketSuffix);
}

std::optional<pid_t> PidOfSocketFileName(std::string_view name) {
  return PidBefore(name, kSocketSuffix);
}

std::string TemporaryFileName(std::string_view name, pid_t writer) {
  // Name "42.process" with writer 7 gives ".42.process.7.tmp".
  return "." + std::string(name) + "." + std::to_string(writer) + std::string(kTemporarySuffix);
}

std::optional<pid_t> WriterOfTemporaryFileName(std::string_view name) {
  if (!name.starts_with('.')) return std::nullopt;
  std::string_view rest = name.substr(1);
  if (!rest.ends_with(kTemporarySuffix)) return std::nullopt;
  rest.remove_suffix(kTemporarySuffix.size());
  // Searching for the last dot lets the embedded name contain dots: ".42.process.7.tmp" leaves
  // "42.process.7", and the digits after the last dot are "7".
  size_t dot = rest.rfind('.');
  // dot == 0 means an empty embedded name, as in "..7.tmp", which is refused.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return PidOfDigits(rest.substr(dot + 1));
}

}  // namespace tb::processes
