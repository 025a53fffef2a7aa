#include <sstream>

#include <gtest/gtest.h>

#include "cli/CommandArguments.h"

namespace korvel {
namespace {

using Words = std::vector<std::string>;

TEST(CommandArguments, ReadsValuesSwitchesAndOperandsInOrder) {
    const CommandSyntax syntax{.values = {"--sound", "--tag"}, .switches = {"--json"}};
    const struct {
        Words args;
        Words operands;
        std::optional<std::string> sound;
        bool json;
    } cases[] = {
        {{"a.zrb", "--json", "b"}, {"a.zrb", "b"}, std::nullopt, true},
        {{"--sound", "s.wav", "out.zrb"}, {"out.zrb"}, "s.wav", false},
        // "-" is an operand and a value, never an option: it stands for a standard stream.
        {{"-", "--json"}, {"-"}, std::nullopt, true},
        {{"--sound", "-", "-"}, {"-"}, "-", false},
        // A value option takes the next word whatever it is; an empty word is an operand.
        {{"--sound", "--json"}, {}, "--json", false},
        {{""}, {""}, std::nullopt, false},
        // After "--" every word is an operand, so names that start with '-' can be given.
        {{"--", "--json", "-x.gif", "--"}, {"--json", "-x.gif", "--"}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        const CommandArguments arguments(c.args, syntax);
        ASSERT_TRUE(arguments.ok()) << arguments.error();
        EXPECT_EQ(arguments.Positional(), c.operands);
        EXPECT_EQ(arguments.Value("--sound"), c.sound);
        EXPECT_EQ(arguments.Has("--json"), c.json);
        EXPECT_EQ(arguments.Operand(c.operands.size()), std::nullopt);
        if (!c.operands.empty()) {
            EXPECT_EQ(arguments.Operand(0), c.operands.front());
        }
    }
}

TEST(CommandArguments, WhatIsAnError) {
    const struct {
        CommandSyntax syntax;
        Words args;
        std::string error;
    } cases[] = {
        {{.values = {"--sound"}}, {"a", "--sound"}, "--sound needs a value"},
        {{.values = {"--sound"}, .valueName = "a path"}, {"--sound"}, "--sound needs a path"},
        {{.switches = {"--json"}}, {"--jsn", "a"}, "unknown option '--jsn'"},
        {{}, {"-x"}, "unknown option '-x'"},
        // A switch is not a value option: "--json=1" is unknown.
        {{.switches = {"--json"}}, {"--json=1"}, "unknown option '--json=1'"},
    };
    for (const auto& c : cases) {
        const CommandArguments arguments(c.args, c.syntax);
        EXPECT_FALSE(arguments.ok());
        EXPECT_EQ(arguments.error(), c.error);
    }
}

TEST(CommandArguments, AUsageErrorPointsToTheHelp) {
    std::ostringstream err;
    EXPECT_EQ(UsageError(err, "play needs a file"), kExitUsage);
    EXPECT_EQ(err.str(), "korvel: play needs a file\nTry 'korvel --help'.\n");
}

} // namespace
} // namespace korvel
