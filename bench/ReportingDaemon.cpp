/*
 * Forks a helper with a pipe's write end as its descriptor 3, keeps the first line it sends, and
 * ends it in the destructor.
 */
#include "ReportingDaemon.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvel::bench {

ReportingDaemon::ReportingDaemon(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    int fds[2];
    if (args.empty() || pipe(fds) != 0) {
        return;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 3);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // While the parent held this end, a helper that died silently would cost the whole timeout
    // instead of giving end of file.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return;
    }
    m_pid = pid;
    std::string line;
    char buffer[256];
    pollfd wait{fds[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && poll(&wait, 1, 10000) > 0) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        line.append(buffer, std::size_t(n));
    }
    close(fds[0]);
    // A line cut short by the timeout or end of file leaves m_line empty.
    if (line.find('\n') != std::string::npos) {
        m_line = line.substr(0, line.find('\n'));
    }
}

ReportingDaemon::~ReportingDaemon() {
    // Still -1 if nothing was forked, and kill(-1) would signal every process it may.
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

} // namespace korvel::bench
