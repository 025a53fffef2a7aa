#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace korvel {

/// `korvel pack --button PICTURE --animation GIF --sound WAV --tag TEXT OUT.zrb`: makes the
/// package the editor would make from the same files: the picture drawn on a preview button of
/// the editor's size and captured the same way, the animation checked as the animation control
/// checks it, the save check with its messages, and the atomic write.
int RunPackCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace korvel
