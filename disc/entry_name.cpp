/*
 * Moves entry names between three forms: the bytes stored on the disc, the escaped text shown to a
 * user, and a file name on disk. ShownEntryName and ParsedEntryName are a pair, so an escape added
 * to one must be understood by the other. SafeEntryName loses bytes and cannot be turned back:
 * `a/b` and `a_b` both come out as `a_b`.
 */
#include "disc/entry_name.h"

#include <algorithm>

#include "core/escaped_name.h"

namespace tarnwick {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool SameEntryName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

std::string ShownEntryName(std::string_view name) {
    if (name.empty()) return "\\000";
    if (name == "." || name == "..") return name.size() == 1 ? "\\056" : "\\056\\056";
    std::string shown;
    // '/' is replaced after EscapeName has run; put in before, the backslash of \057 would itself
    // be escaped.
    for (char c : EscapeName(name)) {
        if (c == '/')
            shown += "\\057";
        else
            shown += c;
    }
    return shown;
}

std::string ParsedEntryName(std::string_view shown) {
    const auto digit = [&](std::size_t at, int base) -> int {
        if (at >= shown.size()) return -1;
        const char c = shown[at];
        if (c >= '0' && c < '0' + std::min(base, 10)) return c - '0';
        if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string name;
    for (std::size_t at = 0; at < shown.size();) {
        if (shown[at] == '\\' && at + 1 < shown.size() && shown[at + 1] == '\\') {
            name += '\\';
            at += 2;
        } else if (shown[at] == '\\' && digit(at + 1, 8) >= 0 && digit(at + 2, 8) >= 0 && digit(at + 3, 8) >= 0 &&
                   digit(at + 1, 8) < 4) {
            // The first digit is below 4 so that the value fits a byte: \377 is 255, and \057 is 0
            // * 64 + 5 * 8 + 7 = 47, a '/'.
            name += static_cast<char>(digit(at + 1, 8) * 64 + digit(at + 2, 8) * 8 + digit(at + 3, 8));
            at += 4;
        } else if (shown[at] == '\\' && at + 1 < shown.size() && shown[at + 1] == 'x' && digit(at + 2, 16) >= 0 &&
                   digit(at + 3, 16) >= 0) {
            name += static_cast<char>(digit(at + 2, 16) * 16 + digit(at + 3, 16));
            at += 4;
        } else {
            name += shown[at++];
        }
    }
    // `\000` becomes a NUL and is cut here, which gives back the empty name it was shown for.
    return name.substr(0, name.find('\0'));
}

std::string ShownEntryPath(const std::vector<std::string>& folders, std::string_view name) {
    std::string shown;
    for (const std::string& folder : folders) shown += ShownEntryName(folder) + "/";
    return shown + ShownEntryName(name);
}

std::string SafeEntryName(std::string_view name) {
    std::string safe;
    for (char c : name) {
        const unsigned char byte = static_cast<unsigned char>(c);
        safe += byte == '/' || byte < 0x20 || byte > 0x7E ? '_' : c;
    }
    if (safe.empty() || safe == "." || safe == "..") safe = "_" + safe;
    return safe;
}

}  // namespace tarnwick
