/*
 * Rewrites a name in one pass so that no control byte reaches the output raw. Each step looks at
 * the byte at the cursor: ASCII controls and backslashes are dealt with first, then Utf8Length
 * decides whether a whole sequence is copied or bytes are escaped.
 */
#include "core/escaped_name.h"

#include <cstdint>
#include <cstdio>

namespace tarnwick {

namespace {

// Length of the valid UTF-8 sequence at `at`, or 0.
std::size_t Utf8Length(std::string_view s, std::size_t at) {
    const auto b = static_cast<uint8_t>(s[at]);
    std::size_t length;
    uint32_t code;
    if (b < 0x80) return 1;
    // 0xC0 and 0xC1 are left out, since they could only start overlong forms.
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        code = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        code = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        code = b & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the name counts as invalid.
    if (at + length > s.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto c = static_cast<uint8_t>(s[at + k]);
        if ((c & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        code = code << 6 | (c & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

std::string EscapeName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    char escape[8];
    for (std::size_t at = 0; at < name.size();) {
        const auto b = static_cast<uint8_t>(name[at]);
        if (b < 0x20 || b == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\%03o", b);
            out += escape;
            ++at;
            continue;
        }
        // Doubled, so a backslash in the name can't be mistaken for the start of an escape.
        if (b == '\\') {
            out += "\\\\";
            ++at;
            continue;
        }
        const std::size_t length = Utf8Length(name, at);
        // U+0080 to U+009F are controls too (CSI among them).
        const bool c1 = length == 2 && b == 0xC2 && static_cast<uint8_t>(name[at + 1]) < 0xA0;
        if (length == 0 || c1) {
            // An invalid sequence loses only its first byte here, and the next byte is judged
            // afresh. A C1 control takes both bytes: U+009B becomes \xc2\x9b.
            for (std::size_t k = 0; k < (c1 ? 2 : 1); ++k) {
                std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<uint8_t>(name[at + k]));
                out += escape;
            }
            at += c1 ? 2 : 1;
            continue;
        }
        out.append(name.substr(at, length));
        at += length;
    }
    return out;
}

}  // namespace tarnwick
