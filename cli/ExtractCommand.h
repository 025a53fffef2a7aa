#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace korvel {

/// `korvel extract FILE.zrb [--button PATH] [--animation PATH] [--sound PATH]`: writes the parts
/// of a gesture package out exactly as stored, each file atomically. One part may go to standard
/// output ("-"); the report of what was written then goes to @p err.
int RunExtractCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace korvel
