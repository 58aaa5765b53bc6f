// For the programs that host the toolbox (the desktop's Finder service): the item operations a
// Finder carries out that the classic calls do not offer, keeping the toolbox's metadata
// (Finder information, resource forks) with the item.
#pragma once

#include <Files.h>

#include <string>
#include <string_view>

namespace tb::files {

// Copies the item (folders whole: contents, permissions, dates, metadata) into `folder`. The
// copy is built under a hidden name and renamed into place, so nobody sees half of it.
// dirNFErr when `folder` is no folder, badMovErr when it lies inside the item, dupFNErr when it
// already holds an item of that name.
OSErr CopyItemInto(const std::string& itemPath, const std::string& folderPath);

// Moves the item, with its metadata, into the user's freedesktop trash, with the .trashinfo
// record saying where it came from. fLckdErr for a locked item, fnfErr for a missing one.
OSErr MoveItemToTrash(const FSSpec& item);

// Puts the item most recently trashed from `originalPath` back there, with its metadata, as the
// Finder's "Put Back" does. fnfErr when the trash holds nothing from there, dupFNErr when
// something already stands at `originalPath`.
OSErr PutBackFromTrash(const std::string& originalPath);

// The path with every byte but unreserved ones and '/' percent-encoded, as URIs and trash
// records carry it.
std::string EscapedPath(std::string_view path);

// Whether the file at `path` is an item's metadata sidecar ("._name" holding AppleDouble),
// which listings leave out; any other entry is an item of its own, whatever its name.
bool IsSidecarFile(const std::string& path);

}  // namespace tb::files

namespace tb::aliases {

// Creates `aliasFile` (it must not exist) as an alias file to `target`, as the Finder's "Make
// Alias" does: the record relative to the alias file as 'alis' 0, Finder flag kIsAlias, and the
// type and creator the Finder gives such files: a document's own, 'fdrp' for a folder, 'adrp'
// for an application (a ".app" package or an 'APPL' file), 'hdsk' for a volume, these three
// with creator 'MACS'.
OSErr MakeAliasFile(const FSSpec& target, const FSSpec& aliasFile);

}  // namespace tb::aliases
