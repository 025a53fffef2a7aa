/*
 * Builds local socket addresses from paths and checks a peer's user, answering nothing or false on
 * failure.
 */
#include "platform/LocalSocket.h"

#include <algorithm>
#include <cstddef>
#include <unistd.h>

#include <QByteArray>
#include <QFile>

namespace korvel {

std::optional<sockaddr_un> LocalSocket::Address(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    sockaddr_un address{};
    // The zeroed struct supplies the terminating NUL, so one byte must stay free: a 108-byte
    // sun_path takes 107 bytes.
    if (bytes.isEmpty() || static_cast<std::size_t>(bytes.size()) >= sizeof address.sun_path) {
        return std::nullopt;
    }
    address.sun_family = AF_UNIX;
    std::copy(bytes.begin(), bytes.end(), address.sun_path);
    return address;
}

const sockaddr* LocalSocket::AsSocketAddress(const sockaddr_un& address) {
    return reinterpret_cast<const sockaddr*>(&address);
}

bool LocalSocket::PeerIsCurrentUser(int fd) {
    if (fd < 0) {
        return false;
    }
    ucred peer{};
    socklen_t length = sizeof peer;
    // The kernel reports the effective user the peer had at connect or listen, hence geteuid
    // below.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof peer) {
        return false;
    }
    return peer.uid == ::geteuid();
}

} // namespace korvel
