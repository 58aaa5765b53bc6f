// What processes that died without cleaning up (a crash, SIGKILL) left in the runtime
// directory besides their entries: their sockets, and the temporary files of registry writes
// they were killed in.
#pragma once

#include <filesystem>
#include <vector>

#include "toolbox/processes/entry_file.h"

namespace tb::processes {

// Removes them from `dir`, given the processes found alive there. A socket stays while its
// process is live, and while anyone listens on it (a process whose entry went missing).
void RemoveLeftovers(const std::filesystem::path& dir, const std::vector<ProcessEntry>& live);

}  // namespace tb::processes
