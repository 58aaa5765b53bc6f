// Small POSIX helpers of the File Manager: descriptor ownership, errno to result codes.
#pragma once

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <MacErrors.h>

namespace tb::files {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

OSErr ErrorFromErrno(int error);
// lstat (relative to `dirFd`, or AT_FDCWD) that also gives the creation time where the file
// system keeps one (else the older of the change and modification times).
bool StatItem(int dirFd, const char* path, struct stat* st, struct timespec* birth);
// The same for an open descriptor.
bool StatOpen(int fd, struct stat* st, struct timespec* birth);
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path);
// A mkstemp template beside `path` (".leaf.vtmp-XXXXXX", hidden so that one a killed process
// left behind stays out of sight), the leaf cut so that the whole still fits a Linux name
// (255 bytes), whatever the length of the leaf.
std::string TemporaryTemplate(const std::string& path);

// Writes every byte (retrying interrupted writes); the platform's error for a failed or
// short write (a full disk, a quota, a file-size limit).
OSErr WriteAll(int fd, const uint8_t* bytes, size_t size);
// A new empty file in the folder of `path` (named by TemporaryTemplate), for content that will
// take that path's place by a rename.
OSErr MakeTempBeside(const std::string& path, std::string* tempPath, Fd* fd);

}  // namespace tb::files
