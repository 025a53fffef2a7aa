#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/ToolCommand.h"

namespace korvel {

/// The tool's exit codes: success, a file that cannot be used, a wrong command line.
inline constexpr int kExitOk = 0;
inline constexpr int kExitBadFile = 1;
inline constexpr int kExitUsage = 2;

/// Prints "korvel: MESSAGE" and the pointer to --help; answers kExitUsage.
int UsageError(std::ostream& err, const std::string& message);

/// What a command accepts besides its operands.
struct CommandSyntax {
    std::vector<std::string> values = {};   ///< options that take the next word: "--sound PATH"
    std::vector<std::string> switches = {}; ///< options that stand alone: "--json"
    std::string valueName = "a value";      ///< how "--sound needs ..." names a missing value

    /// The syntax of a command whose options are @p options (a row's of the command table).
    static CommandSyntax Of(std::span<const ToolOption> options, std::string valueName = "a value");
};

/// The one reading of a command's arguments that every command of the tool shares: options
/// that take a value, switches, and the operands in order. Anything else starting with '-' is
/// an error, as is a value option at the end. "-" alone is an operand (or a value), never an
/// option: it stands for standard input or standard output (see IsStandardStream), and a
/// command that cannot use a stream says so. After "--" every word is an operand, so a file
/// whose name starts with '-' can be named.
class CommandArguments {
public:
    CommandArguments(const std::vector<std::string>& args, const CommandSyntax& syntax = {});

    bool ok() const { return m_strError.empty(); }
    /// What is wrong with the command line, e.g. "--sound needs a value".
    const std::string& error() const { return m_strError; }
    std::optional<std::string> Value(const std::string& option) const;
    bool Has(const std::string& option) const;
    const std::vector<std::string>& Positional() const { return m_positional; }
    /// The operand at @p index, if there are that many.
    std::optional<std::string> Operand(std::size_t index) const;

    /// Whether @p word is "-": standard input where a file is read, standard output where one
    /// is written.
    static bool IsStandardStream(std::string_view word) { return word == "-"; }

private:
    std::map<std::string, std::string> m_values;
    std::vector<std::string> m_switches;
    std::vector<std::string> m_positional;
    std::string m_strError;
};

} // namespace korvel
