#include "disc/entry_name.h"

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
    std::string shown;
    for (char c : EscapeName(name)) {
        if (c == '/')
            shown += "\\057";
        else
            shown += c;
    }
    return shown;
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
