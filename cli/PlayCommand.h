#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace korvel {

/// `korvel play FILE`: plays a WAV file ("-": from standard input), or the sound block of a
/// gesture package (a name ending in .zrb), on the sound player and returns once the sound has
/// been played out. Ctrl+C ends the process as usual. Answers the exit code: 0 played, 1 a file
/// that cannot be played or no audio device (an error message on @p err), 2 a wrong command
/// line. @p args are the command's own arguments, without "play".
int RunPlayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace korvel
