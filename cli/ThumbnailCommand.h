#pragma once

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "cli/ToolCommand.h"

namespace korvel {

/// The options of `korvel thumbnail`: the largest edge.
inline constexpr std::array<ToolOption, 1> kThumbnailOptions = {{{"-s", "SIZE"}}};

/// The default and the largest edge of a thumbnail, in pixels.
inline constexpr int kDefaultThumbnailSize = 128;
inline constexpr int kMaxThumbnailSize = 4096;

/// `korvel thumbnail [-s SIZE] INPUT OUTPUT.png`: draws a gesture's button image, or an
/// emoticon's image, as a PNG no larger than SIZE x SIZE, scaled by a whole number with
/// nearest-neighbour sampling so that pixel art stays crisp. Only the drawn image is read (the
/// animation and sound of a gesture are passed over); the PNG is written atomically, and for a
/// file that is not a package nothing is written and the exit status is 1.
int RunThumbnailCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace korvel
