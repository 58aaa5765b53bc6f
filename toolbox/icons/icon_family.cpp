// Reading 'icns' families; every length is checked against what is left.
#include "toolbox/icons/icon_family.h"

#include "toolbox/core/byte_codec.h"

namespace tb::icons {

namespace {

constexpr size_t kHeader = 8;

// The family's own bytes, as long as its header says; nothing when that is not 'icns' or runs
// past the end.
std::optional<core::ByteReader> Family(std::span<const uint8_t> bytes) {
  core::ByteReader in(bytes);
  uint32_t type = 0, length = 0;
  if (!in.ReadU32(&type) || type != 'icns' || !in.ReadU32(&length) || length < kHeader) {
    return std::nullopt;
  }
  return in.SliceAt(0, length);
}

}  // namespace

std::optional<std::vector<IconElement>> ParseIconFamily(std::span<const uint8_t> bytes) {
  auto family = Family(bytes);
  if (!family || !family->Skip(kHeader)) return std::nullopt;
  std::vector<IconElement> elements;
  while (family->remaining() > 0) {
    uint32_t type = 0, size = 0;
    std::span<const uint8_t> data;
    if (!family->ReadU32(&type) || !family->ReadU32(&size) || size < kHeader ||
        !family->ReadBytes(size - kHeader, &data)) {
      return std::nullopt;
    }
    elements.push_back({type, data});
  }
  return elements;
}

std::optional<std::span<const uint8_t>> SoundFamily(std::span<const uint8_t> bytes) {
  auto elements = ParseIconFamily(bytes);
  auto family = Family(bytes);
  if (!elements || elements->empty() || !family) return std::nullopt;
  return family->rest();
}

}  // namespace tb::icons
