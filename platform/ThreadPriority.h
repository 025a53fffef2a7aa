#pragma once

#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace korvel {

/// The scheduling weight of the calling thread. Defined here, so that the media module, which
/// takes from the program only the core functions the program uses itself, has it too.
class ThreadPriority {
public:
    /// Makes the calling thread, and the threads it starts from now on, give way to the
    /// process's other threads when cores are short: work in the background (a filmstrip) then
    /// takes the time the picture playing leaves, and all the cores when nothing else runs.
    /// Answers false when the system refused.
    static bool Background() {
        // On Linux the nice value is each thread's own, and a thread starts with its creator's.
        const auto thread = static_cast<id_t>(::gettid());
        errno = 0;
        const int now = ::getpriority(PRIO_PROCESS, thread);
        if (now == -1 && errno != 0) {
            return false;
        }
        return now >= kBackgroundNice || ::setpriority(PRIO_PROCESS, thread, kBackgroundNice) == 0;
    }

    /// How much nicer than normal Background() makes a thread.
    static constexpr int kBackgroundNice = 10;
};

} // namespace korvel
