#pragma once

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "cli/ToolCommand.h"

namespace korvel {

/// The options that bound a conversion to a GIF, which `korvel pack` takes too.
inline constexpr std::array<ToolOption, 23> kImportOptions = {{{"--max-side", "N"},
                                                               {"--max-seconds", "S"},
                                                               {"--max-animation-bytes", "N"},
                                                               {"--max-bytes", "N"},
                                                               {"--start", "T"},
                                                               {"--end", "T"},
                                                               {"--length", "T"},
                                                               {"--crop", "W:H:X:Y"},
                                                               {"--aspect", "A:B"},
                                                               {"--speed", "F"},
                                                               {"--reverse"},
                                                               {"--boomerang"},
                                                               {"--caption", "TEXT"},
                                                               {"--caption-at", "top|bottom"},
                                                               {"--sound-start", "T"},
                                                               {"--sound-end", "T"},
                                                               {"--sound-offset", "T"},
                                                               {"--loudness", "LUFS|off"},
                                                               {"--fade-in", "T"},
                                                               {"--fade-out", "T"},
                                                               {"--sound-format", "chat|full"},
                                                               {"--keep-pitch"},
                                                               {"--chipmunk"}}};
/// The options of `korvel convert`.
inline constexpr auto kConvertOptions = JoinOptions(kImportOptions, std::array<ToolOption, 1>{{{"--json"}}});

/// `korvel convert INPUT OUTPUT.gif|OUTPUT.wav [--max-side N] [--max-seconds S]
/// [--max-animation-bytes N] [--json]`: converts one clip, animated picture or sound as the
/// editor converts a picked one (a GIF or a 16-bit PCM WAV is copied as it is) and prints what the
/// conversion changed. Progress goes to the error output for conversions longer than a second.
/// Nothing is written when the input cannot be converted.
int RunConvertCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace korvel
