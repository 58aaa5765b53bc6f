/*
 * File URLs are kept as an absolute path string plus a directory flag. Every URL is built by
 * NewURL, which makes the path absolute and strips trailing slashes, so the accessors can slice
 * the stored path directly. AsURL checks the type id before any cast. Each call gives nullptr,
 * false or an empty path for a reference that is not a URL. Only the POSIX path style is accepted.
 */
#include "toolbox/cf/url.h"

#include <cstring>

#include "toolbox/cf/object.h"
#include "toolbox/cf/string.h"
#include "toolbox/core/guard.h"

struct __CFURL final : tb::cf::Object {
  __CFURL(std::string path, bool isDirectory)
      : Object(tb::cf::kURLTypeID), path(std::move(path)), isDirectory(isDirectory) {}
  // Two URLs are equal only when both the path and the directory flag match.
  bool equals(const Object& other) const override {
    const auto& o = static_cast<const __CFURL&>(other);
    return path == o.path && isDirectory == o.isDirectory;
  }
  // Hashes the path alone, so URLs that differ only in the flag share a hash but stay unequal.
  CFHashCode hash() const override { return std::hash<std::string>()(path); }

  std::string path;  // absolute, no trailing slash except for the root
  // Taken as the creator gives it; the file system is not consulted.
  bool isDirectory;
};

namespace {

const __CFURL* AsURL(CFURLRef url) {
  if (!url || tb::cf::AsObject(url)->type() != tb::cf::kURLTypeID) return nullptr;
  return static_cast<const __CFURL*>(tb::cf::AsObject(url));
}

CFURLRef NewURL(std::string_view path, bool isDirectory) {
  // An embedded NUL is refused because the path is later copied out as a NUL-terminated C string.
  if (path.empty() || path.find('\0') != std::string_view::npos) return nullptr;
  std::error_code ec;
  // A relative path is resolved against the current working directory; the error_code form reports
  // failure instead of throwing.
  std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(path), ec);
  if (ec) return nullptr;
  // Trailing slashes are dropped next, but a lone "/" is kept: "/tmp/a//" becomes "/tmp/a".
  std::string text = p.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return new __CFURL(std::move(text), isDirectory);
}

}  // namespace

namespace tb {

std::filesystem::path URLPath(CFURLRef url) {
  const __CFURL* u = AsURL(url);
  // Gives an empty path for anything that is not a URL.
  return u ? std::filesystem::path(u->path) : std::filesystem::path();
}

CFURLRef CFURLFromPath(const std::filesystem::path& path, bool isDirectory) {
  return NewURL(path.string(), isDirectory);
}

}  // namespace tb

CFTypeID CFURLGetTypeID(void) {
  return tb::cf::kURLTypeID;
}

CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef, const UInt8* buffer,
                                                 CFIndex bufLen, Boolean isDirectory) {
  // bufLen counts the bytes; no terminating NUL is needed.
  if (!buffer || bufLen <= 0) return nullptr;
  return tb::GuardedOr<CFURLRef>(nullptr, [&] {
    return NewURL(
        std::string_view(reinterpret_cast<const char*>(buffer), static_cast<size_t>(bufLen)),
        isDirectory);
  });
}

Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean, UInt8* buffer, CFIndex maxBufLen) {
  const __CFURL* u = AsURL(url);
  // The size check keeps room for the terminating NUL: a 2-byte path such as "/a" needs a
  // maxBufLen of at least 3.
  if (!u || !buffer || maxBufLen <= 0 || u->path.size() >= static_cast<size_t>(maxBufLen)) {
    return false;
  }
  std::memcpy(buffer, u->path.c_str(), u->path.size() + 1);
  return true;
}

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef filePath,
                                       CFURLPathStyle pathStyle, Boolean isDirectory) {
  // Any other path style gives nullptr.
  if (pathStyle != kCFURLPOSIXPathStyle || !filePath) return nullptr;
  return tb::GuardedOr<CFURLRef>(
      nullptr, [&] { return NewURL(tb::Utf8FromCFString(filePath), isDirectory); });
}

CFStringRef CFURLCopyFileSystemPath(CFURLRef anURL, CFURLPathStyle pathStyle) {
  const __CFURL* u = AsURL(anURL);
  if (!u || pathStyle != kCFURLPOSIXPathStyle) return nullptr;
  return tb::GuardedOr<CFStringRef>(nullptr, [&] { return tb::CFStringFromUtf8(u->path); });
}

CFStringRef CFURLCopyLastPathComponent(CFURLRef url) {
  const __CFURL* u = AsURL(url);
  if (!u) return nullptr;
  return tb::GuardedOr<CFStringRef>(nullptr, [&] {
    // The last component of the root is "/" itself.
    if (u->path == "/") return tb::CFStringFromUtf8("/");
    // Takes everything after the last slash: "/tmp/a.txt" gives "a.txt".
    return tb::CFStringFromUtf8(u->path.substr(u->path.rfind('/') + 1));
  });
}

CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef, CFURLRef url,
                                               CFStringRef pathComponent, Boolean isDirectory) {
  const __CFURL* u = AsURL(url);
  if (!u || !pathComponent) return nullptr;
  return tb::GuardedOr<CFURLRef>(nullptr, [&] {
    std::string path = u->path;
    // Avoids a double slash at the root: "/" and "x" make "/x", while "/tmp" and "x" make
    // "/tmp/x".
    if (path != "/") path.push_back('/');
    path += tb::Utf8FromCFString(pathComponent);
    return NewURL(path, isDirectory);
  });
}

Boolean CFURLHasDirectoryPath(CFURLRef anURL) {
  const __CFURL* u = AsURL(anURL);
  // Also false for a reference that is not a URL.
  return u && u->isDirectory;
}
