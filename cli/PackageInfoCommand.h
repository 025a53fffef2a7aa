#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace korvel {

/// `korvel inspect FILE.zrb|FILE.zrk [--json]`: prints a gesture package's identifier text, the
/// sizes of its three parts and its tag line, or an emoticon's text and image size.
int RunInspectCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace korvel
