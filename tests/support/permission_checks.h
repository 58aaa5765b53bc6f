// Root reads and writes any file whatever its mode. A test of what a user meets when a mode
// refuses them gives up, while this object lives, the two capabilities that let root pass
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH): they leave the calling thread's effective set but
// stay permitted, and come back when it ends. A user without them gives up nothing.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace tb::test {

class PermissionChecksEnforced {
 public:
  PermissionChecksEnforced() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    header_.pid = 0;
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct reduced[2];
    std::memcpy(reduced, saved_, sizeof saved_);
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    changed_ = syscall(SYS_capset, &header_, reduced) == 0;
  }
  ~PermissionChecksEnforced() {
    if (changed_) syscall(SYS_capset, &header_, saved_);
  }
  PermissionChecksEnforced(const PermissionChecksEnforced&) = delete;
  PermissionChecksEnforced& operator=(const PermissionChecksEnforced&) = delete;

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2] = {};
  bool changed_ = false;
};

}  // namespace tb::test
