#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/ToolCommand.h"

namespace korvel {

/// The `korvel` command-line tool: inspects, takes apart and makes packages without a display.
/// Run() finds the command named by the first argument in the command table and runs it on the
/// rest; the help text is written from the same table.
class KorvelTool {
public:
    /// Answers the process exit code (CommandArguments.h: kExitOk, kExitBadFile, kExitUsage).
    int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

    /// The command table, in the order of the help text.
    static std::span<const ToolCommand> Commands();

    /// The help text's lines for the command @p name (all its forms); empty for an unknown name.
    static std::string CommandHelp(std::string_view name);
};

/// The usage text that `korvel --help` prints.
std::string KorvelUsage();

} // namespace korvel
