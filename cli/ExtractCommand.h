#pragma once

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "cli/ToolCommand.h"

namespace korvel {

/// The options of `korvel extract`: where each part goes.
inline constexpr std::array<ToolOption, 3> kExtractOptions = {
    {{"--button", "PATH"}, {"--animation", "PATH"}, {"--sound", "PATH"}}};

/// `korvel extract FILE.zrb [--button PATH] [--animation PATH] [--sound PATH]`: writes the parts
/// of a gesture package out exactly as stored, each file atomically. One part may go to standard
/// output ("-"); the report of what was written then goes to @p err.
int RunExtractCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace korvel
