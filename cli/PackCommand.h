#pragma once

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "cli/ConvertCommand.h"
#include "cli/ToolCommand.h"

namespace korvel {

/// The options of a single `korvel pack`: the parts, the tag line, the conversion's bounds and
/// the JSON report.
inline constexpr auto kPackOptions =
    JoinOptions(JoinOptions(std::array<ToolOption, 5>{{{"--button", "PICTURE"},
                                                       {"--button-from-animation", "T"},
                                                       {"--animation", "GIF"},
                                                       {"--sound", "WAV"},
                                                       {"--tag", "TEXT"}}},
                            kImportOptions),
                std::array<ToolOption, 1>{{{"--json"}}});
/// The one option of `korvel pack --batch FILE`, which stands alone.
inline constexpr std::array<ToolOption, 1> kPackBatchOptions = {{{"--batch", "FILE"}}};

/// `korvel pack --button PICTURE --animation GIF --sound WAV --tag TEXT OUT.zrb`: makes the
/// package the editor would make from the same files: the picture drawn on a preview button of
/// the editor's size and captured the same way, the animation checked as the animation control
/// checks it, the save check with its messages, and the atomic write.
int RunPackCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace korvel
