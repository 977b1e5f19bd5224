#include "util/terminal_text.h"

#include <gtest/gtest.h>

using bv::util::ForTerminal;

// What a terminal acts on is shown as its escape; everything a user reads stays as it was.
TEST(TerminalText, ControlCharactersAndBrokenBytesAreShownEscaped)
{
    const std::pair<std::string, std::string> cases[] = {
        { "plain text, 100%, C:\\path", "plain text, 100%, C:\\path" }, { "中文 Größe ✓", "中文 Größe ✓" },
        { "\x1b]0;title\a", "\\x1B]0;title\\x07" }, { "line\nfake line\r", "line\\x0Afake line\\x0D" },
        { std::string("a\0b", 3), "a\\x00b" }, { "del\x7f", "del\\x7F" },
        { "\xc2\x9b"
          "31m",
            "\\u009B31m" }, // C1 CSI
        { "\xc2\xa0", "\xc2\xa0" }, // U+00A0 is text
        { "\xff\xfe", "\\xFF\\xFE" }, { "\xe4\xb8", "\\xE4\\xB8" }, // cut short
        { "\xed\xa0\x80", "\\xED\\xA0\\x80" }, // a surrogate is no UTF-8
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(ForTerminal(text), shown);
}
