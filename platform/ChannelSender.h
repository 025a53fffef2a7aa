#pragma once

#include <cstdint>
#include <span>

#include <QDeadlineTimer>
#include <QString>

#include "platform/UniqueFd.h"

namespace korvel {

/// The second start's end of the channel: it connects to the running program's socket, sends
/// one request and waits for the reply. Blocks its caller; needs no event loop.
class ChannelSender {
public:
    /// How a hand-over ended.
    enum class Delivery {
        Taken,      ///< the running program confirmed that it took the paths
        NotReached, ///< nothing listens on the socket (yet), or the paths may not be sent
        Closed,     ///< the receiver hung up without confirming (busy, or ending)
        TimedOut,   ///< no confirmation in time
        Untrusted,  ///< the socket's owner is not this user; nothing was sent
    };

    /// Sends @p request to the receiver at @p socketPath and waits until @p deadline for its
    /// confirmation.
    static Delivery Send(const QString& socketPath, std::span<const std::uint8_t> request,
                         const QDeadlineTimer& deadline);

    /// A socket connected to the receiver at @p socketPath, or none when nothing listens there.
    /// A receiver whose queue of connections is full is tried again until @p deadline.
    static UniqueFd Connect(const QString& socketPath, const QDeadlineTimer& deadline);
};

} // namespace korvel
