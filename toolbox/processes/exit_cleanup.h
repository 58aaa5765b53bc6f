// The files that stand for this process in the runtime directory (its registry entry, its
// socket) must not outlive it: they are removed when it exits and when SIGTERM, SIGINT or SIGHUP
// ends it. What a crash or SIGKILL leaves, the registry's readers remove (leftovers.h).
#pragma once

#include <string>

namespace tb::processes {

enum class OwnFile { registryEntry, socket };

// Removes `path` when this process ends; an empty path forgets the file (gone already). The
// signal handlers are installed with the first file, for the signals whose action is still the
// default: a host that handles or ignores one keeps it so.
void RemoveWhenEnding(OwnFile file, const std::string& path);

}  // namespace tb::processes
