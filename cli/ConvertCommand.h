#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace korvel {

/// `korvel convert INPUT OUTPUT.gif|OUTPUT.wav [--max-side N] [--max-seconds S]
/// [--max-animation-bytes N] [--json]`: converts one clip, animated picture or sound as the
/// editor converts a picked one (a GIF or a 16-bit PCM WAV is copied as it is) and prints what the
/// conversion changed. Progress goes to the error output for conversions longer than a second.
/// Nothing is written when the input cannot be converted.
int RunConvertCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace korvel
