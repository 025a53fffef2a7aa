#pragma once

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "cli/ToolCommand.h"

namespace korvel {

/// The options of `korvel inspect`.
inline constexpr std::array<ToolOption, 1> kInspectOptions = {{{"--json"}}};

/// `korvel inspect FILE.zrb|FILE.zrk [--json]`: prints a gesture package's identifier text, the
/// sizes of its three parts and its tag line, or an emoticon's text and image size.
int RunInspectCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace korvel
