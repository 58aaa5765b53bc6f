// For the programs that host the toolbox: entering the process registry that the Process
// Manager lists, and serving the Apple events other toolbox processes send.
#pragma once

#include <AppleEvents.h>
#include <CFUUID.h>
#include <Processes.h>

#include <filesystem>
#include <optional>
#include <string>

namespace tb::processes {

// Enters the calling process in the registry. Zero type or signature are read from the
// bundle's Info.plist (CFBundlePackageType, CFBundleSignature), else 'APPL' and '????'; an
// empty name becomes the bundle's name, else the program's name. Hosts call this at start;
// otherwise the first Process Manager call registers the process with the defaults.
OSErr RegisterCurrentProcess(OSType type, OSType signature, const std::string& name,
                             const std::filesystem::path& bundlePath, UInt32 mode);

// The registry directory, created 0700 when missing; permErr when it is not a directory of
// this user that only this user can write.
OSErr RuntimeDirectory(std::filesystem::path* dir);

// The bundle a process registered with, or nothing.
std::optional<std::filesystem::path> BundlePath(const ProcessSerialNumber& psn);

}  // namespace tb::processes

namespace tb::ae {

// Opens this process's listening socket (once) and has the event loop serve it. Also done by
// the first AEInstallEventHandler.
OSErr StartListening();
// Closes the socket and removes its file; pending connections are dropped.
void StopListening();

// What the listener lets its senders hold, so that no client can lock the others out, stall
// them or run the process out of memory. Hosts keep the defaults; tests shorten them.
struct ListenerLimits {
  // Open at once; a newcomer takes the place of the connection that waited longest, from the
  // sender holding the most.
  size_t connections = 64;
  // To send a whole message after connecting or after the last one, or to take reply bytes
  // that wait; past it the connection is closed.
  double idleSeconds = 5;
  // Reply bytes a sender may leave unread behind the reply being written; past it the
  // connection is closed.
  size_t unreadReplyBytes = size_t{1} << 20;
  // Bytes of messages in progress, every connection together; beyond it only a connection's
  // first 64 KiB are read, the rest waits in the socket.
  size_t bufferedBytes = size_t{32} << 20;
};
void SetListenerLimits(const ListenerLimits& limits);
ListenerLimits CurrentListenerLimits();

// Serves incoming events: waits up to `timeoutSeconds` (negative: no limit) for the first,
// then handles every message already received. Returns the number of events handled. Does
// nothing (0) when called from inside a handler.
int ProcessPendingEvents(double timeoutSeconds);

}  // namespace tb::ae

namespace tb {
// Live instances made by a plug-in factory; a bundle's code stays loaded while any exist.
CFIndex PlugInInstanceCount(CFUUIDRef factoryID);
}  // namespace tb
