// For the programs that host the toolbox, written in C++: converting between Core Foundation
// objects and the standard library's strings, paths and bytes.
#pragma once

#include <CFString.h>
#include <CFURL.h>
#include <CFUUID.h>
#include <MacMemory.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace tb {

// The string's text as UTF-8 (empty for a null reference).
std::string Utf8FromCFString(CFStringRef string);
// UTF-16 text (a menu item's, as MenuView.h shows it) as UTF-8; unpaired surrogates become
// U+FFFD.
std::string Utf8FromUtf16(std::u16string_view utf16);
// A new string (caller releases) with the UTF-8 text; invalid sequences become U+FFFD.
CFStringRef CFStringFromUtf8(std::string_view utf8);
// The string's UTF-16 text (empty for a null reference); valid while the string lives and is
// not changed.
std::u16string_view CFStringView(CFStringRef string);
// A new string (caller releases) holding these UTF-16 units.
CFStringRef CFStringFromUtf16(std::u16string_view utf16);

// The URL's absolute path (empty for a null reference).
std::filesystem::path URLPath(CFURLRef url);
// A new file URL (caller releases) for a Linux path.
CFURLRef CFURLFromPath(const std::filesystem::path& path, bool isDirectory);

// The bytes of a UUID string, or false when the text is malformed.
bool ParseUUID(std::string_view text, CFUUIDBytes* out);

// `text` (UTF-8) for one line of output: control characters (C0, DEL, C1) and bytes that are
// not UTF-8 written as escapes (\n, \t, \r, \0, \x1B, \u009B, \xFF), a backslash as \\, and
// `quote`, when given, as \ and itself; so that a name neither breaks its line nor drives a
// terminal, and reads back unambiguously.
std::string EscapeForLine(std::string_view text, char quote = '\0');

// A handle holding a copy of the bytes, or nullptr when memory runs out.
Handle NewHandleWith(const void* bytes, Size size);

}  // namespace tb
