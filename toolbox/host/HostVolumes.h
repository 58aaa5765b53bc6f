// For the programs that host the toolbox: where the mounted volumes live on Linux.
//
// Two volumes are mounted: the system disk, a directory of its own (VANTOREL_SYSTEM_DISK, else
// a folder under the user's data directory, made on first use with its standard folders), and
// the Linux root "/".
#pragma once

#include <filesystem>
#include <string>

namespace tb::files {

// The system disk's directory, as it is at this call (tests point it elsewhere per test).
std::filesystem::path SystemDiskPath();
// The user's folder name under "Users" on the system disk.
std::string LoginName();
// Lets go of the folders the toolbox keeps open to list them again quickly, so that nothing
// of this process keeps a disk from being unmounted. Call it between requests, never while an
// enumeration runs.
void ReleaseFolders();

}  // namespace tb::files
