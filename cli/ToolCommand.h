#pragma once

#include <array>
#include <cstddef>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

/// Runs one command of the tool on its own arguments (the words after its name), writing results
/// to @p out and messages to @p err; answers one of the exit codes of CommandArguments.h.
using CommandRun = int (*)(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

/// An option of a command: its name and, for one that takes the next word, what that word is
/// ("PATH"); a switch has no value.
struct ToolOption {
    std::string_view name;
    std::string_view value = {};

    bool TakesValue() const { return !value.empty(); }
};

/// The options of @p first followed by those of @p second, for commands that share some.
template <std::size_t A, std::size_t B>
constexpr std::array<ToolOption, A + B> JoinOptions(const std::array<ToolOption, A>& first,
                                                    const std::array<ToolOption, B>& second) {
    std::array<ToolOption, A + B> joined{};
    for (std::size_t i = 0; i < A; ++i) {
        joined[i] = first[i];
    }
    for (std::size_t i = 0; i < B; ++i) {
        joined[A + i] = second[i];
    }
    return joined;
}

/// A row of the tool's command table (KorvelTool::Commands()), which drives both dispatch and
/// `korvel --help`. A command with two forms has two rows of the same name and run function.
struct ToolCommand {
    std::string_view name;
    std::string_view usage;   ///< what follows the name on the command line, e.g. "FILE [--json]"
    std::string_view summary; ///< what it does; '\n' where the help text starts a new line
    CommandRun run;
    /// Every option of this form, the very list its command reads its arguments by (so an
    /// option cannot be added without it), which the manual page and the completion must know.
    std::span<const ToolOption> options = {};
};

} // namespace korvel
