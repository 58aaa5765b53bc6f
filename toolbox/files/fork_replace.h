// Whole-fork replacement for the Resource Manager, which rewrites a resource file at once.
#pragma once

#include <cstddef>

#include <MacTypes.h>

namespace tb::files {

// Replaces the whole content of a fork open with write permission and leaves the mark at its
// end. Either fork is rewritten through a temporary file and a rename (the resource fork's
// AppleDouble file, or the data file itself), so the fork holds its old content or its new
// content whatever happens midway; a failed write leaves the old content. A data fork's file
// ID changes with its inode.
OSErr ReplaceForkContents(SInt16 refNum, const void* bytes, size_t size);

}  // namespace tb::files
