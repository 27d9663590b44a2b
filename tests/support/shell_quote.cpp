/*
 * Puts the text in single quotes, closing and reopening them around each quote inside: it's
 * becomes 'it'\''s'.
 */
#include "support/shell_quote.h"

namespace tarnwick::testing {

std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace tarnwick::testing
