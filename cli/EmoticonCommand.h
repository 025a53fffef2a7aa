#pragma once

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "cli/ToolCommand.h"

namespace korvel {

/// The options of `korvel emoticon`.
inline constexpr std::array<ToolOption, 2> kEmoticonOptions = {{{"--image", "PICTURE"}, {"--text", "TEXT"}}};

/// `korvel emoticon --image PICTURE --text TEXT OUT.zrk`: writes the package the Emoticon
/// Creator would: the picture on a 16 x 16 picture button, captured the same way.
int RunEmoticonCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace korvel
