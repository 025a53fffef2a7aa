#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace korvel {

/// The tool's exit codes: success, a file that cannot be used, a wrong command line.
inline constexpr int kExitOk = 0;
inline constexpr int kExitBadFile = 1;
inline constexpr int kExitUsage = 2;

/// Prints "korvel: MESSAGE" and the pointer to --help; answers kExitUsage.
int UsageError(std::ostream& err, const std::string& message);

/// A command's arguments: options that take a value ("--name VALUE"), switches ("--json") and
/// the rest in order. The commands of the tool share this one reading of their command line.
class CommandArguments {
public:
    /// Reads @p args; @p valueOptions take the argument after them, @p switches stand alone.
    /// Anything else starting with '-' is an error, as is a value option at the end.
    CommandArguments(const std::vector<std::string>& args, const std::vector<std::string>& valueOptions,
                     const std::vector<std::string>& switches = {});

    bool ok() const { return m_strError.empty(); }
    /// What is wrong with the command line, e.g. "--sound needs a value".
    const std::string& error() const { return m_strError; }
    std::optional<std::string> Value(const std::string& option) const;
    bool Has(const std::string& option) const;
    const std::vector<std::string>& Positional() const { return m_positional; }

private:
    std::map<std::string, std::string> m_values;
    std::vector<std::string> m_switches;
    std::vector<std::string> m_positional;
    std::string m_strError;
};

} // namespace korvel
