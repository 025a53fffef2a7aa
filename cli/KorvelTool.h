#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace korvel {

/// The `korvel` command-line tool: inspects and takes apart packages without a display.
/// Each command writes its results to @p out and its messages to @p err and answers the
/// process exit code (0 success, 1 a file that cannot be used, 2 a wrong command line).
class KorvelTool {
public:
    int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

private:
    int Inspect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
    int InspectEmoticon(const std::string& path, bool json, std::ostream& out, std::ostream& err);
    int Extract(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
};

/// The usage text that `korvel --help` prints.
std::string KorvelUsage();

} // namespace korvel
