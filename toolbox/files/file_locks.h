// Whether some program holds a lock on a file: toolbox programs hold one on every fork they
// have open, so a file locked elsewhere is a file open elsewhere.
#pragma once

#include <sys/types.h>

#include <optional>

namespace tb::files {

// Any lock on the file (POSIX, open-file-description or flock), this program's own included.
// The list of the system's locks is read once per kernel tick, and again before a file is
// said to be locked; a lock taken within the tick after the reading goes unseen (as it could
// be taken just after any check). Nothing when the list cannot be read.
std::optional<bool> FileHasLocks(dev_t dev, ino_t ino);
// This program took or dropped a lock: the next question reads the list again.
void NoteOwnLocksChanged();

}  // namespace tb::files
