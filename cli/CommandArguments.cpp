/*
 * Sorts a command's words into option values, switches and operands in a single pass, guided by a
 * CommandSyntax that Of() can build from a list of tool options. The constructor does all the
 * parsing and the lookups only read what it stored, so a caller checks ok() first.
 */
#include "cli/CommandArguments.h"

#include <algorithm>

namespace korvel {

int UsageError(std::ostream& err, const std::string& message) {
    err << "korvel: " << message << "\n"
        << "Try 'korvel --help'.\n";
    return kExitUsage;
}

CommandSyntax CommandSyntax::Of(std::span<const ToolOption> options, std::string valueName) {
    CommandSyntax syntax;
    for (const ToolOption& option : options) {
        (option.TakesValue() ? syntax.values : syntax.switches).emplace_back(option.name);
    }
    syntax.valueName = std::move(valueName);
    return syntax;
}

CommandArguments::CommandArguments(const std::vector<std::string>& args, const CommandSyntax& syntax) {
    const auto contains = [](const std::vector<std::string>& list, const std::string& item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    };
    bool optionsEnded = false;
    // The loop ends at the first error, so only that one is reported, and the words before it stay
    // stored.
    for (std::size_t i = 0; i < args.size() && m_strError.empty(); ++i) {
        const std::string& arg = args[i];
        // These tests run before arg[0] is read: a lone "-" must stay an operand, and an empty
        // word counts as one too.
        if (optionsEnded || IsStandardStream(arg) || arg.empty() || arg[0] != '-') {
            m_positional.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (contains(syntax.values, arg)) {
            if (i + 1 >= args.size()) {
                m_strError = arg + " needs " + syntax.valueName;
            } else {
                // The next word is taken whatever it looks like, even with a leading '-'. A
                // repeated option keeps its last value.
                m_values[arg] = args[++i];
            }
        } else if (contains(syntax.switches, arg)) {
            m_switches.push_back(arg);
        } else {
            m_strError = "unknown option '" + arg + "'";
        }
    }
}

std::optional<std::string> CommandArguments::Value(const std::string& option) const {
    const auto it = m_values.find(option);
    return it == m_values.end() ? std::nullopt : std::optional<std::string>(it->second);
}

bool CommandArguments::Has(const std::string& option) const {
    return std::find(m_switches.begin(), m_switches.end(), option) != m_switches.end();
}

std::optional<std::string> CommandArguments::Operand(std::size_t index) const {
    return index < m_positional.size() ? std::optional<std::string>(m_positional[index]) : std::nullopt;
}

} // namespace korvel
