#pragma once

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "cli/ToolCommand.h"

namespace korvel {

/// The options of `korvel frames`.
inline constexpr std::array<ToolOption, 1> kFramesOptions = {{{"--json"}}};

/// `korvel frames GIF [OUTDIR] [--json]`: loads a picture or animation the way the animation
/// control does and composes its first pass with the player's own drawing steps, without the
/// waits; with OUTDIR it writes the canvas after each frame as OUTDIR/frame-000.png and so on.
/// GIF "-" reads standard input.
int RunFramesCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace korvel
