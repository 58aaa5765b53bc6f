// Resource files held in memory, for the Resource Manager's logic without the File Manager.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include <MacErrors.h>
#include "toolbox/resources/open_files.h"

namespace tb::resources::test {

using Bytes = std::vector<unsigned char>;

class MemoryFork : public ForkStore {
 public:
  MemoryFork(SInt16 refNum, std::shared_ptr<Bytes> bytes) : refNum_(refNum), bytes_(bytes) {}
  SInt16 refNum() const override { return refNum_; }
  OSErr replace(std::span<const unsigned char> bytes) override {
    bytes_->assign(bytes.begin(), bytes.end());
    return noErr;
  }
  OSErr read(uint64_t offset, std::span<unsigned char> out) override {
    if (offset > bytes_->size() || out.size() > bytes_->size() - offset) return eofErr;
    std::copy_n(bytes_->begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return noErr;
  }

 private:
  SInt16 refNum_;
  std::shared_ptr<Bytes> bytes_;
};

// Opens `bytes` as a resource file whose writes land back in `bytes`.
inline SInt16 OpenInMemory(std::shared_ptr<Bytes> bytes, bool writable, OSErr* err) {
  static SInt16 next = 1000;
  const SInt16 refNum = next++;
  return OpenResourceFile(std::make_unique<MemoryFork>(refNum, bytes), bytes->size(), writable,
                          "memory:" + std::to_string(refNum), err);
}

inline std::shared_ptr<Bytes> ForkWith(const ResourceMap& map) {
  return std::make_shared<Bytes>(SerializeResourceFork(map).value());
}

}  // namespace tb::resources::test
