#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

/// Runs one command of the tool on its own arguments (the words after its name), writing results
/// to @p out and messages to @p err; answers one of the exit codes of CommandArguments.h.
using CommandRun = int (*)(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

/// A row of the tool's command table (KorvelTool::Commands()), which drives both dispatch and
/// `korvel --help`. A command with two forms has two rows of the same name and run function.
struct ToolCommand {
    std::string_view name;
    std::string_view usage;   ///< what follows the name on the command line, e.g. "FILE [--json]"
    std::string_view summary; ///< what it does; '\n' where the help text starts a new line
    CommandRun run;
};

} // namespace korvel
