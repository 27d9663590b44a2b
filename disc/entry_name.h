#pragma once
// The names of entries inside a disc image: compared without case as the console does,
// shown with their unsafe bytes escaped, and written to disk under a name that can only be
// a file's name.

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// ASCII letters without case, every other byte as it is.
bool SameEntryName(std::string_view a, std::string_view b);

// As EscapeName shows it, '/' written \057 so that a name never reads as a path, and "",
// "." and ".." written \000, \056 and \056\056 so that none reads as a path's own.
std::string ShownEntryName(std::string_view name);

// The stored name a shown one stands for: the escapes ShownEntryName writes (\\, \NNN in
// octal, \xHH) turned back into their bytes, cut at a NUL as the disc cuts a stored name.
// Any other byte, and a backslash that begins no escape, stands for itself.
std::string ParsedEntryName(std::string_view shown);

// Names of folders and the entry's own, each shown as ShownEntryName shows it, joined by '/'.
std::string ShownEntryPath(const std::vector<std::string>& folders, std::string_view name);

// Bytes outside printable ASCII, and '/', replaced by '_'; "", "." and ".." given a
// leading '_'. Never a path, never a name the folder uses for itself.
std::string SafeEntryName(std::string_view name);

}  // namespace tarnwick
