#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace korvel::bench {

/// A helper program that a benchmark starts for the programs it measures (an X server, a session
/// bus) and that tells, as one line on its descriptor 3, what the benchmark needs of it (the
/// display's number, the bus's address). Its own output goes to /dev/null. It is stopped when
/// this goes.
class ReportingDaemon {
public:
    /// Starts @p args (the program's name first) and waits up to 10 s for its line.
    explicit ReportingDaemon(const std::vector<std::string>& args);
    ~ReportingDaemon();
    ReportingDaemon(const ReportingDaemon&) = delete;
    ReportingDaemon& operator=(const ReportingDaemon&) = delete;

    /// The line it wrote, without its newline; empty when it did not start or wrote no line.
    const std::string& Line() const { return m_line; }

private:
    pid_t m_pid = -1;
    std::string m_line;
};

} // namespace korvel::bench
