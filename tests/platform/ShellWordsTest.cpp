/*
 * Checks how ShellWords::Split cuts a command line into words by a shell's quoting rules, and
 * which error it gives for a line that ends too early.
 */
#include <gtest/gtest.h>

#include "platform/ShellWords.h"

namespace korvel {
namespace {

using Words = std::vector<std::string>;

// Quotes join with the text beside them, so a'b'"c"d is one word, and an empty pair still makes an
// empty word. A backslash is plain text in single quotes; in double quotes it escapes ", \, $ and
// ` but stays in front of n. A # starts a comment only at the beginning of a word, so a#b is kept
// whole.
TEST(ShellWords, SplitsAsAShellDoesWithoutExpanding) {
    const struct {
        const char* line;
        Words words;
    } cases[] = {
        {"", {}},
        {" \t ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"  --tag   hi  ", {"--tag", "hi"}},
        {"'two words' \"and three here\"", {"two words", "and three here"}},
        {"'' \"\"", {"", ""}},
        {"a'b'\"c\"d", {"abcd"}},
        {R"('it''s' 'a\b')", {"its", R"(a\b)"}},
        {R"("say \"hi\"" "\\ \$ \` \n")", {R"(say "hi")", R"(\ $ ` \n)"}},
        {R"(a\ b \'c \#d)", {"a b", "'c", "#d"}},
        {"\"it's\" 'say \"so\"'", {"it's", "say \"so\""}},
        {"$HOME ~ *.gif", {"$HOME", "~", "*.gif"}},
        {"# a comment", {}},
        {"out.zrb # the rest is a comment", {"out.zrb"}},
        {"a#b '#c'", {"a#b", "#c"}},
        {"Caf\xC3\xA9 \xE2\x98\x83", {"Caf\xC3\xA9", "\xE2\x98\x83"}},
    };
    for (const auto& c : cases) {
        const ShellWords split = ShellWords::Split(c.line);
        EXPECT_EQ(split.error, "") << c.line;
        EXPECT_EQ(split.words, c.words) << c.line;
    }
}

TEST(ShellWords, SaysWhyALineCannotBeSplit) {
    // In the second line the last quote is escaped, so it does not close the word.
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"--tag 'unclosed", "a single quote is not closed"},
        {"--tag \"unclosed \\\"", "a double quote is not closed"},
        {"out.zrb \\", "the line ends in a backslash"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShellWords::Split(c.line).error, c.error) << c.line;
    }
}

} // namespace
} // namespace korvel
