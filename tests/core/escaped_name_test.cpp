#include "core/escaped_name.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(EscapedName, ControlBytesAndBrokenUtf8AreEscapedTheRestKept) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain.cel", "plain.cel"},
        {"with space", "with space"},
        {"\033[2J", "\\033[2J"},                // ESC
        {std::string("a\0b", 3), "a\\000b"},
        {"tab\there\n", "tab\\011here\\012"},
        {"del\x7f", "del\\177"},
        {"back\\slash", "back\\\\slash"},
        {"\x9f", "\\x9f"},                      // a continuation byte alone
        {"caf\xc3\xa9", "caf\xc3\xa9"},         // é
        {"\xd0\x9f\xd1\x80\xd0\xb8", "\xd0\x9f\xd1\x80\xd0\xb8"},  // Cyrillic
        {"\xc2\x9b" "2J", "\\xc2\\x9b2J"},      // CSI, a C1 control written as UTF-8
        {"\xc3", "\\xc3"},                      // cut short
        {"\xc0\xaf", "\\xc0\\xaf"},             // overlong '/'
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},    // a surrogate
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
    };
    for (const auto& [name, shown] : cases) EXPECT_EQ(EscapeName(name), shown) << shown;
}

}  // namespace
}  // namespace tarnwick
