#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace korvel {

/// `korvel emoticon --image PICTURE --text TEXT OUT.zrk`: writes the package the Emoticon
/// Creator would: the picture on a 16 x 16 picture button, captured the same way.
int RunEmoticonCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace korvel
