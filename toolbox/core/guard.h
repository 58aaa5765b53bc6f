// Nothing thrown inside a toolbox call crosses its C surface. A call whose body allocates (a
// std::string, a std::vector, a map entry) runs that body under one of these guards, which turn
// what was thrown into the call's natural failure: a result code, a null reference, or the
// manager's error state (ResError, MemError) for a call that returns nothing.
#pragma once

#include <new>
#include <stdexcept>
#include <system_error>
#include <type_traits>
#include <utility>

#include <MacErrors.h>

namespace tb {

// Where a manager keeps the result of its last call (the Resource Manager's ResError, …).
using ErrorSink = void (*)(OSErr);

// The result code for the exception being handled; called only inside a catch block.
// Memory exhaustion (and a size past what a container can hold) is memFullErr, a failing
// system facility (a lock, a file system call) ioErr, anything else paramErr.
inline OSErr ThrownError() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return memFullErr;
  } catch (const std::length_error&) {
    return memFullErr;
  } catch (const std::system_error&) {
    return ioErr;
  } catch (...) {
    return paramErr;
  }
}

// A call that returns a result code (OSErr or OSStatus): what the body returns, or the code
// of what it threw.
template <typename Body>
auto Guarded(Body&& body) noexcept -> decltype(body()) {
  using Result = decltype(body());
  static_assert(std::is_same_v<Result, OSErr> || std::is_same_v<Result, OSStatus>,
                "Guarded is for calls returning a result code; use GuardedOr");
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    return ThrownError();
  }
}

// A call that returns a reference, a count or a flag: what the body returns, or `failure`
// when it threw (the code then goes to `sink`, when the manager keeps one).
template <typename R, typename Body>
R GuardedOr(R failure, Body&& body, ErrorSink sink = nullptr) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    if (sink) sink(ThrownError());
    return failure;
  }
}

// A call that returns nothing: what the body threw is swallowed, its code given to `sink`.
template <typename Body>
void GuardedVoid(Body&& body, ErrorSink sink = nullptr) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
    if (sink) sink(ThrownError());
  }
}

}  // namespace tb
