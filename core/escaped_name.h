#pragma once
// File names made safe to print: a name may hold any byte but '/' and NUL, and a raw escape
// sequence would reach the terminal.

#include <string>
#include <string_view>

namespace tarnwick {

// Control bytes (C0, DEL, and the C1 range written as UTF-8) as octal escapes such as
// \033, bytes that are not UTF-8 as \x9f, and the backslash as \\, as GNU ls -b shows
// them; everything else as it is.
std::string EscapeName(std::string_view name);

}  // namespace tarnwick
