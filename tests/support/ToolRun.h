#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/KorvelTool.h"

namespace korvel::test {

/// What one run of the tool gave: its exit status and what it wrote to each stream.
struct ToolRun {
    int code;
    std::string out;
    std::string err;
};

/// Runs the tool in this process with @p args (the words after "korvel").
inline ToolRun RunTool(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = KorvelTool().Run(args, out, err);
    return {code, out.str(), err.str()};
}

} // namespace korvel::test
