#include "platform/ChannelSender.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <poll.h>
#include <sys/socket.h>

#include "platform/HandOverRequest.h"
#include "platform/LocalSocket.h"

namespace korvel {

namespace {

// How long a sender waits before it tries a full queue again.
constexpr int kConnectRetryMs = 10;

// How a wait for a socket ended.
enum class Wait { Ready, TimedOut };

// Waits until @p fd is ready for @p events (or has failed, which the next call on it tells),
// at most until @p deadline.
Wait WaitFor(int fd, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        const qint64 left = deadline.remainingTime();
        if (left == 0) {
            return Wait::TimedOut;
        }
        pollfd wait{fd, events, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(std::min<qint64>(left, 60'000)));
        if (ready > 0) {
            return Wait::Ready;
        }
        if (ready < 0 && errno != EINTR) {
            return Wait::Ready; // the next call on the socket says what is wrong
        }
    }
}

} // namespace

UniqueFd ChannelSender::Connect(const QString& socketPath, const QDeadlineTimer& deadline) {
    const std::optional<sockaddr_un> address = LocalSocket::Address(socketPath);
    if (!address) {
        return {};
    }
    for (;;) {
        UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (!socket.valid()) {
            return {};
        }
        if (::connect(socket.get(), LocalSocket::AsSocketAddress(*address), sizeof *address) == 0) {
            return socket;
        }
        if (errno != EAGAIN || deadline.hasExpired()) {
            return {};
        }
        ::poll(nullptr, 0, kConnectRetryMs);
    }
}

ChannelSender::Delivery ChannelSender::Send(const QString& socketPath, std::span<const std::uint8_t> request,
                                            const QDeadlineTimer& deadline) {
    const UniqueFd socket = Connect(socketPath, deadline);
    if (!socket.valid()) {
        return Delivery::NotReached;
    }
    // The folder is ours, so the peer should be too; the paths of our files go to no one else.
    if (!LocalSocket::PeerIsCurrentUser(socket.get())) {
        return Delivery::Untrusted;
    }
    // A wait that ends early: the receiver hung up, or time ran out.
    for (std::size_t sent = 0; sent < request.size();) {
        const ssize_t n =
            ::send(socket.get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (WaitFor(socket.get(), POLLOUT, deadline) == Wait::TimedOut) {
                return Delivery::TimedOut;
            }
        } else {
            return Delivery::Closed;
        }
    }
    const std::span<const std::uint8_t> expected = HandOverRequest::Reply();
    std::vector<std::uint8_t> reply;
    while (reply.size() < expected.size()) {
        std::array<std::uint8_t, 16> buffer{};
        const ssize_t n = ::recv(socket.get(), buffer.data(), expected.size() - reply.size(), MSG_DONTWAIT);
        if (n > 0) {
            reply.insert(reply.end(), buffer.begin(), buffer.begin() + n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (WaitFor(socket.get(), POLLIN, deadline) == Wait::TimedOut) {
                return Delivery::TimedOut;
            }
        } else {
            return Delivery::Closed;
        }
    }
    return std::equal(reply.begin(), reply.end(), expected.begin(), expected.end()) ? Delivery::Taken
                                                                                    : Delivery::Closed;
}

} // namespace korvel
