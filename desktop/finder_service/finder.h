// The Finder service: carries out the Apple events other toolbox processes send the Finder
// (open, reveal, update, delete, copy) on real files, and keeps a journal of what it did.
//
// A host registers as the Finder (type 'FNDR', signature 'MACS'), sets the callbacks it has a
// use for, and calls InstallHandlers; events are then handled as its event loop runs.
// RunHeadless does all of this for a process with no screen.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <Files.h>
#include <MacErrors.h>

namespace desktop::finder {

// Something to start: `program` with `arguments` (an application bundle's executable, given
// the documents), or the application a freedesktop `desktopEntry` launcher names, given the
// documents in `arguments`, or, with neither, `uri` with the user's default application for it.
struct LaunchRequest {
  std::string program;
  std::vector<std::string> arguments;
  std::string uri;
  std::string desktopEntry;
};
// Starts what was asked, detached; false when it could not be started.
using Launcher = std::function<bool(const LaunchRequest&)>;

// What became of one item of a delete (to the Trash) or copy request.
struct ItemOutcome {
  enum class Action { trash, copy };
  Action action = Action::trash;
  std::string item;         // the item's Linux path, where it was
  std::string destination;  // a copy's destination folder
  OSErr error = noErr;      // noErr: carried out

  // The item's name, the folder it was in, and where its copy is (or would have been).
  std::string Name() const;
  std::string Folder() const;
  std::string CopyPath() const;
};

// Members start empty, so callers name only the ones they set.
struct Callbacks {
  // A folder to show in the browser.
  std::function<void(const std::string& folder)> openFolder{};
  // The browser shows `folder` with `item` selected.
  std::function<void(const std::string& folder, const std::string& item)> reveal{};
  // The browser re-reads `folder`, which holds the changed `item`.
  std::function<void(const std::string& folder, const std::string& item)> update{};
  // An item of a delete or copy request was carried out, or failed; one call per item.
  std::function<void(const ItemOutcome& outcome)> itemDone{};
  // An item could not be opened: `why` in the person's words ("no application opens it").
  std::function<void(const std::string& item, const std::string& why)> openFailed{};
  // Replaces the real launcher (fork and exec, or GIO's default application).
  Launcher launcher{};
  // Replace the real move to the Trash and copy, answering as they do (for a fuzz target,
  // whose requests must change nothing).
  std::function<OSErr(const FSSpec& item)> trash{};
  std::function<OSErr(const std::string& item, const std::string& folder)> copy{};
};

// Missing callbacks do nothing but the journal entry; a missing launcher is the real one.
void SetCallbacks(Callbacks callbacks);

// Installs the handlers for 'aevt' 'odoc', 'misc' 'mvis', 'fndr' 'fupd', 'core' 'delo',
// 'core' 'clon' and 'fndr' 'ptwy' (which also opens the process's Apple event socket).
OSErr InstallHandlers();
void RemoveHandlers();

// One line per request carried out, oldest first (the last 1,000 in memory):
//   "open <path>"                  a folder opened in the browser, or a document (or the URL
//                                  of an internet-location file) opened with its default
//                                  application
//   "launch <app>" / "launch <app> <doc>"
//   "reveal <path>", "update <path>", "trash <path>", "copy <path> -> <folder>",
//   "put back <path>"
//   "cannot open <path>: <why>"    nothing could open the item
// Paths are Linux paths. Each line is also appended to the file VANTOREL_FINDER_JOURNAL names,
// when set.
std::vector<std::string> Journal();
void ClearJournal();

// Registers the process as the Finder, installs the handlers and serves Apple events for
// `seconds`, or (negative) until an 'aevt' 'quit' event or QuitApplicationEventLoop. With
// `idleSeconds` (not negative) it also ends once that long has passed without a request, or
// when the session ends (its runtime folder is gone): a Finder started on demand does not
// outlive its use. Returns noErr, or why it could not start.
OSErr RunHeadless(double seconds, double idleSeconds = -1);

}  // namespace desktop::finder
