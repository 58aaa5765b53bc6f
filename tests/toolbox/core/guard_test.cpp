// Nothing thrown inside a toolbox call crosses its C surface: with the program's allocations
// made to fail, each call returns its failure value instead of throwing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <ostream>

#include <MacErrors.h>
#include <Menus.h>
#include "toolbox/appleevents/descriptors.h"
#include "toolbox/cf/string.h"
#include "toolbox/cf/uuid.h"
#include "toolbox/events/events.h"

namespace {

// Allocations through operator new that may still succeed on this thread; -1: no limit.
thread_local long gAllowed = -1;
// Whether an allocation was refused since the limit was set.
thread_local bool gRefused = false;

void* Allocate(std::size_t size) {
  if (gAllowed == 0) {
    gRefused = true;
    throw std::bad_alloc();
  }
  if (gAllowed > 0) --gAllowed;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void* AllocateNoThrow(std::size_t size) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Within its scope, the first `allowed` allocations of this thread succeed and the rest fail.
class FailingAllocations {
 public:
  explicit FailingAllocations(long allowed) {
    gRefused = false;
    gAllowed = allowed;
  }
  ~FailingAllocations() { gAllowed = -1; }
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;
};

}  // namespace

// The test program's own allocator, so that the toolbox library's allocations can be refused.
void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateNoThrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateNoThrow(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}

namespace {

// What the calls work on, made before allocations start to fail.
struct Objects {
  MenuRef menu = nullptr;
  EventRef event = nullptr;
  CFUUIDRef uuid = nullptr;
};

// A call and its outcome as a number: a result code, or whether a reference came back.
struct GuardCase {
  const char* name;
  long (*call)(Objects&);
  long failure;  // whenever an allocation inside the call is refused
  long success;  // once every allocation succeeds
};

void PrintTo(const GuardCase& c, std::ostream* os) {
  *os << c.name;
}

long Released(CFTypeRef ref) {
  if (!ref) return 0;
  CFRelease(ref);
  return 1;
}

const GuardCase kGuardCases[] = {
    {"CFStringCreateWithCString",
     [](Objects&) {
       return Released(CFStringCreateWithCString(nullptr, "caf\xC3\xA9", kCFStringEncodingUTF8));
     },
     0, 1},
    {"CFUUIDCreateString", [](Objects& o) { return Released(CFUUIDCreateString(nullptr, o.uuid)); },
     0, 1},
    {"AppendMenuItemTextWithCFString",
     [](Objects& o) -> long {
       return AppendMenuItemTextWithCFString(o.menu, CFSTR("Recent Items"), 0, 0, nullptr);
     },
     memFullErr, noErr},
    {"SetMenuItemProperty",
     [](Objects& o) -> long {
       const UInt32 value = 42;
       return SetMenuItemProperty(o.menu, 0, 'test', 'valu', sizeof value, &value);
     },
     memFullErr, noErr},
    {"SetEventParameter",
     [](Objects& o) -> long {
       const UInt32 command = 'abcd';
       return SetEventParameter(o.event, 'cmnd', 'magn', sizeof command, &command);
     },
     memFullErr, noErr},
    {"AECreateDesc",
     [](Objects&) -> long {
       AEDesc desc{typeNull, nullptr};
       OSErr err = AECreateDesc('TEXT', "abc", 3, &desc);
       AEDisposeDesc(&desc);
       return err;
     },
     memFullErr, noErr},
};

class Guard : public ::testing::TestWithParam<GuardCase> {
 protected:
  void SetUp() override {
    ASSERT_EQ(CreateNewMenu(1, 0, &objects_.menu), noErr);
    ASSERT_EQ(CreateEvent(nullptr, 'cmds', 1, 0, 0, &objects_.event), noErr);
    objects_.uuid =
        CFUUIDCreateWithBytes(nullptr, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    ASSERT_NE(objects_.uuid, nullptr);
    CFSTR("Recent Items");  // interned now: the calls below only look it up
  }
  void TearDown() override {
    if (objects_.uuid) CFRelease(objects_.uuid);
    if (objects_.event) ReleaseEvent(objects_.event);
    if (objects_.menu) ReleaseMenu(objects_.menu);
  }
  Objects objects_;
};

// Every allocation the call makes is refused in turn; each time the call answers with its
// failure value, and once nothing is refused it succeeds.
TEST_P(Guard, RefusedAllocationGivesTheFailureValue) {
  const GuardCase& c = GetParam();
  constexpr long kMostAllocations = 64;
  bool succeeded = false;
  for (long allowed = 0; allowed <= kMostAllocations && !succeeded; ++allowed) {
    long outcome = 0;
    bool refused = false;
    {
      FailingAllocations failing(allowed);
      outcome = c.call(objects_);
      refused = gRefused;
    }
    if (allowed == 0) {
      ASSERT_TRUE(refused) << "the call allocates nothing: it tests no guard";
    }
    if (refused) {
      EXPECT_EQ(outcome, c.failure) << "with " << allowed << " allocations allowed";
    } else {
      EXPECT_EQ(outcome, c.success);
      succeeded = true;
    }
  }
  EXPECT_TRUE(succeeded);
}

INSTANTIATE_TEST_SUITE_P(Managers, Guard, ::testing::ValuesIn(kGuardCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
