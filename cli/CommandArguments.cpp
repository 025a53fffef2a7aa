#include "cli/CommandArguments.h"

#include <algorithm>

namespace korvel {

int UsageError(std::ostream& err, const std::string& message) {
    err << "korvel: " << message << "\n"
        << "Try 'korvel --help'.\n";
    return kExitUsage;
}

CommandArguments::CommandArguments(const std::vector<std::string>& args,
                                   const std::vector<std::string>& valueOptions,
                                   const std::vector<std::string>& switches) {
    const auto contains = [](const std::vector<std::string>& list, const std::string& item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    };
    for (std::size_t i = 0; i < args.size() && m_strError.empty(); ++i) {
        const std::string& arg = args[i];
        if (contains(valueOptions, arg)) {
            if (i + 1 >= args.size()) {
                m_strError = arg + " needs a value";
            } else {
                m_values[arg] = args[++i];
            }
        } else if (contains(switches, arg)) {
            m_switches.push_back(arg);
        } else if (arg.size() > 1 && arg[0] == '-') {
            m_strError = "unknown option '" + arg + "'";
        } else {
            m_positional.push_back(arg);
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

} // namespace korvel
