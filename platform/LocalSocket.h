#pragma once

#include <optional>
#include <sys/socket.h>
#include <sys/un.h>

#include <QString>

namespace korvel {

/// What the channel's two ends share about the system's local sockets.
class LocalSocket {
public:
    /// The local socket address of @p path, or nothing when the path is empty or does not fit.
    static std::optional<sockaddr_un> Address(const QString& path);

    /// @p address as the socket calls take it.
    static const sockaddr* AsSocketAddress(const sockaddr_un& address);

    /// Whether the peer of the connected local socket @p fd runs as this process's user.
    static bool PeerIsCurrentUser(int fd);
};

} // namespace korvel
