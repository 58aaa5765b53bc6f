// What the Finder service's pieces share: the callbacks, the journal, the items of a request.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <AppleEvents.h>
#include <Files.h>
#include <HostItems.h>
#include <HostProcesses.h>
#include "desktop/finder_service/finder.h"

namespace desktop::finder {

const Callbacks& CurrentCallbacks();
// Through the host's launcher, or the real one.
bool Launch(const LaunchRequest& request);
// Adds a line to the journal (and its file), its control characters escaped.
void Record(const std::string& line);

struct Item {
  FSSpec spec;
  std::string path;  // Linux path
};
// The items of a parameter: one typeFSS descriptor or a list of them. Items that do not exist
// are left out; the result is the first error met (noErr when every item was found).
OSErr ItemsOf(const AppleEvent* event, AEKeyword key, std::vector<Item>* items);
// The Linux path of an existing item; fnfErr for an item that is not there, the File Manager's
// bdNamErr or paramErr for a record it cannot read.
OSErr PathOf(const FSSpec& spec, std::string* path);
// The FSSpecs of a parameter (one typeFSS descriptor or a list of them), whether or not the
// items exist.
OSErr PlacesOf(const AppleEvent* event, AEKeyword key, std::vector<FSSpec>* places);
// The Linux path a spec names, when its folder exists and its name fits the record.
std::optional<std::string> PlacePath(const FSSpec& spec);
std::string FolderOf(const std::string& path);
std::string LeafOf(const std::string& path);

// When the last request arrived (the start of the process before the first).
std::chrono::steady_clock::time_point LastRequest();

// Request handlers.
OSErr HandleOpen(const AppleEvent* event, AppleEvent* reply, SRefCon);

// The URL an internet-location file points to: a 'url ' resource 256 in a file of type
// 'ilht' or 'LINK', or the URL of a ".webloc" or ".url" file.
std::optional<std::string> InternetLocationURL(const Item& item);

}  // namespace desktop::finder
