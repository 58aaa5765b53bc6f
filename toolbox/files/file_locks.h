// Whether some program holds a lock on a file: toolbox programs hold one on every fork they
// have open, so a file locked elsewhere is a file open elsewhere.
#pragma once

#include <sys/types.h>

#include <optional>

namespace tb::files {

// Any lock on the file (POSIX, open-file-description or flock), this program's own included,
// as the system lists them now; nothing when the list cannot be read.
std::optional<bool> FileHasLocks(dev_t dev, ino_t ino);

}  // namespace tb::files
