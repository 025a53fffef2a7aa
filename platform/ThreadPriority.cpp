#include "platform/ThreadPriority.h"

#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace korvel {

bool ThreadPriority::Background() {
    // On Linux the nice value is each thread's own, and a thread starts with its creator's.
    const auto thread = static_cast<id_t>(::gettid());
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, thread);
    if (now == -1 && errno != 0) {
        return false;
    }
    return now >= kBackgroundNice || ::setpriority(PRIO_PROCESS, thread, kBackgroundNice) == 0;
}

} // namespace korvel
