#pragma once

#include <QString>

namespace korvel {

/// Lines for the end-to-end tests, which cannot see everything on the screen: each trace is a
/// file named by an environment variable, and nothing is written when the variable is unset.
class TraceFile {
public:
    /// Appends @p line and a line break to the file that @p variable names, if any.
    static void Append(const char* variable, const QString& line);
};

} // namespace korvel
