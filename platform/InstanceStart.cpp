#include "platform/InstanceStart.h"

#include <algorithm>
#include <filesystem>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QDeadlineTimer>

namespace korvel {

namespace {

using std::chrono::milliseconds;

// The first pause after a refused attempt, and the longest; starts that were turned away
// together spread out by a little of their own.
constexpr milliseconds kFirstPause{10};
constexpr milliseconds kLongestPause{200};
// The holder listens the moment it has the lock, and lets the lock go the moment it stops; a
// holder without a socket for this long has lost it (the file was removed under it).
constexpr milliseconds kSocketGrace{2000};

milliseconds Pause(int attempt) {
    const milliseconds grown = kFirstPause * (1 << std::min(attempt, 5));
    return std::min(grown, kLongestPause) + milliseconds(::getpid() % 10);
}

} // namespace

InstanceStart::Outcome InstanceStart::Settle(const std::vector<std::filesystem::path>& absolutePaths,
                                             milliseconds patience) {
    Outcome outcome;
    if (!absolutePaths.empty() && !InstanceChannel::EncodeRequest(absolutePaths)) {
        // Cannot be sent at all (a name over the limits): this start opens them itself, and it
        // does not take the channel either, so that the next start is not kept waiting on it.
        outcome.problem = QStringLiteral("the files' names cannot be handed to a running program");
        return outcome;
    }
    const QDeadlineTimer deadline(patience);
    QDeadlineTimer socketGone(QDeadlineTimer::Forever); // runs while the holder has no socket
    auto channel = std::make_unique<InstanceChannel>();
    for (int attempt = 0;; ++attempt) {
        switch (channel->ClaimChannel()) {
        case InstanceChannel::Claim::Listening:
            outcome.role = Role::Receiving;
            outcome.channel = std::move(channel);
            return outcome;
        case InstanceChannel::Claim::Unavailable:
            // The reason names folders, which may hold line breaks of their own.
            outcome.problem = QStringLiteral("no channel for handing files to a running program: %1")
                                  .arg(channel->ErrorString().simplified());
            return outcome;
        case InstanceChannel::Claim::Taken:
            break;
        }
        if (absolutePaths.empty()) {
            return outcome; // a start without files runs alone beside the running program
        }
        const auto remaining = std::max<qint64>(deadline.remainingTime(), 1);
        switch (InstanceChannel::Deliver(absolutePaths,
                                         static_cast<int>(std::min<qint64>(remaining, INT32_MAX)))) {
        case InstanceChannel::Delivery::Taken:
            outcome.role = Role::HandedOver;
            return outcome;
        case InstanceChannel::Delivery::Untrusted:
            outcome.problem = QStringLiteral("the running program's socket belongs to another user");
            return outcome;
        case InstanceChannel::Delivery::NotReached: // just taken the lock, or ending
            if (socketGone.isForever()) {
                socketGone.setRemainingTime(kSocketGrace);
            } else if (socketGone.hasExpired()) {
                outcome.problem =
                    QStringLiteral("the running program cannot be reached (its socket is gone)");
                return outcome;
            }
            break;
        case InstanceChannel::Delivery::Closed: // busy with other starts, or ending
        case InstanceChannel::Delivery::TimedOut:
            socketGone = QDeadlineTimer(QDeadlineTimer::Forever);
            break;
        }
        if (deadline.hasExpired()) {
            outcome.problem = QStringLiteral("the running program does not take files");
            return outcome;
        }
        std::this_thread::sleep_for(std::min(Pause(attempt), milliseconds(deadline.remainingTime())));
    }
}

} // namespace korvel
