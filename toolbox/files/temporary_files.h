// Temporary files of whole rewrites: the new content is written into a hidden file beside the
// old one, which then takes the old one's name. A writer killed in between leaves its file
// behind; a later rewrite in the same folder removes it.
#pragma once

#include <string>
#include <string_view>

#include <MacErrors.h>
#include "toolbox/files/posix.h"

namespace tb::files {

// A mkstemp template beside `path` (".leaf.vtmp-XXXXXX", hidden so that one a killed process
// left behind stays out of sight), the leaf cut so that the whole still fits a Linux name
// (255 bytes), whatever the length of the leaf.
std::string TemporaryTemplate(const std::string& path);
// Whether a name has the shape of a TemporaryTemplate's file.
bool IsTemporaryName(std::string_view leaf);

// A new empty file in the folder of `path` (named by TemporaryTemplate), for content that will
// take that path's place by a rename. While `fd` stays open the file holds a lock, which tells
// other processes that its writer lives. Leftovers of dead writers in that folder go first.
OSErr MakeTempBeside(const std::string& path, std::string* tempPath, Fd* fd);

// A temporary file nobody holds a lock on, left unchanged this long, belongs to a dead writer.
constexpr int kStaleTemporarySeconds = 60;

// Removes the temporary files of dead writers from `folder`. A process looks at one folder at
// most once in kStaleTemporarySeconds, so that many rewrites in a large folder do not each read
// it whole.
void RemoveStaleTemporaries(const std::string& folder);

}  // namespace tb::files
