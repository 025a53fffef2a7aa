#include "platform/ChannelReceiver.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include "platform/ErrnoText.h"
#include "platform/HandOverRequest.h"
#include "platform/LocalSocket.h"

namespace korvel {

namespace {

// Enough requests in flight for several starts at once; more are turned away unread.
constexpr int kMaxOpenConnections = 8;
// Connections the system queues for the receiver before a sender's connect must wait.
constexpr int kListenBacklog = 16;
// How long the receiver stops accepting when it has no descriptor left for a connection.
constexpr int kAcceptPauseMs = 100;

} // namespace

// One connection and what it has delivered so far; a child of the receiver. Its notifier goes
// before its socket is closed.
struct ChannelReceiver::Connection : QObject {
    Connection(UniqueFd socket, QObject* parent)
        : QObject(parent), m_socket(std::move(socket)), m_notifier(m_socket.get(), QSocketNotifier::Read) {}

    UniqueFd m_socket;
    QSocketNotifier m_notifier;
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_nExpected = 0; // the whole request's size once the header is in, else 0
    bool m_bDone = false;
    bool m_bEnded = false; // the connection is over and no longer counted
};

std::optional<std::vector<std::filesystem::path>>
ChannelReceiver::Paths(std::span<const std::uint8_t> request) {
    std::optional<std::vector<std::string>> bytes = HandOverRequest::Decode(request);
    if (!bytes) {
        return std::nullopt;
    }
    std::vector<std::filesystem::path> paths;
    paths.reserve(bytes->size());
    for (std::string& path : *bytes) {
        paths.emplace_back(std::move(path));
    }
    return paths;
}

ChannelReceiver::ChannelReceiver(QObject* parent) : QObject(parent) {}

ChannelReceiver::~ChannelReceiver() {
    // The socket goes first; the connections go with the receiver, unanswered.
    StopListening();
}

bool ChannelReceiver::Listen(const QString& path, QString& problem) {
    const std::optional<sockaddr_un> address = LocalSocket::Address(path);
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    const QByteArray name = QFile::encodeName(path);
    // The folder is private already; the socket itself is the user's alone too.
    int error = 0;
    bool bound = false;
    if (!address) {
        error = ENAMETOOLONG;
    } else if (!socket.valid() ||
               ::bind(socket.get(), LocalSocket::AsSocketAddress(*address), sizeof *address) != 0) {
        error = errno;
    } else {
        bound = true;
        if (::chmod(name.constData(), 0600) != 0 || ::listen(socket.get(), kListenBacklog) != 0) {
            error = errno;
        }
    }
    if (error != 0) {
        if (bound) {
            ::unlink(name.constData());
        }
        problem =
            QStringLiteral("cannot listen on %1: %2").arg(path, QString::fromStdString(ErrnoText(error)));
        return false;
    }
    m_listener = std::move(socket);
    m_strSocketPath = path;
    m_pListenNotifier = new QSocketNotifier(m_listener.get(), QSocketNotifier::Read, this);
    connect(m_pListenNotifier, &QSocketNotifier::activated, this, &ChannelReceiver::AcceptConnections);
    return true;
}

void ChannelReceiver::StopListening() {
    delete m_pListenNotifier;
    m_pListenNotifier = nullptr;
    if (m_listener.valid()) {
        m_listener.reset();
        ::unlink(QFile::encodeName(m_strSocketPath).constData());
        m_strSocketPath.clear();
    }
}

bool ChannelReceiver::IsListening() const {
    return m_listener.valid();
}

void ChannelReceiver::Close() {
    StopListening();
    for (Connection* connection : findChildren<Connection*>(Qt::FindDirectChildrenOnly)) {
        EndConnection(*connection);
    }
}

void ChannelReceiver::AcceptConnections() {
    for (;;) {
        UniqueFd socket(::accept4(m_listener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!socket.valid()) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // No descriptor to take the connection with: the listener rests a moment rather
                // than waking again at once, and the sender waits or gives up.
                m_pListenNotifier->setEnabled(false);
                QTimer::singleShot(kAcceptPauseMs, this, [this] {
                    if (m_pListenNotifier) {
                        m_pListenNotifier->setEnabled(true);
                    }
                });
            }
            return; // none left
        }
        if (m_nOpenConnections >= kMaxOpenConnections || !LocalSocket::PeerIsCurrentUser(socket.get())) {
            continue; // closed unread
        }
        ++m_nOpenConnections;
        auto* connection = new Connection(std::move(socket), this);
        connect(&connection->m_notifier, &QSocketNotifier::activated, connection,
                [this, connection] { ReadRequest(*connection); });
        QTimer::singleShot(m_peerTimeout, connection, [this, connection] { EndConnection(*connection); });
        ReadRequest(*connection);
    }
}

// A connection's place is given back the moment it ends, not when it is deleted: the deletion
// is deferred, and a deferred deletion waits while a nested loop runs (a message box's for a
// file just handed over), which would keep the place taken for as long.
void ChannelReceiver::EndConnection(Connection& connection) {
    if (connection.m_bEnded) {
        return;
    }
    connection.m_bEnded = true;
    --m_nOpenConnections;
    connection.m_notifier.setEnabled(false);
    ::shutdown(connection.m_socket.get(), SHUT_RDWR); // the sender sees the end at once
    connection.deleteLater();
}

void ChannelReceiver::ReadRequest(Connection& connection) {
    if (connection.m_bDone || connection.m_bEnded) {
        return;
    }
    const int fd = connection.m_socket.get();
    std::vector<std::uint8_t>& bytes = connection.m_bytes;
    for (;;) {
        const std::size_t wanted =
            (connection.m_nExpected > 0 ? connection.m_nExpected : HandOverRequest::kHeaderBytes) -
            bytes.size();
        if (wanted == 0) {
            break;
        }
        const std::size_t at = bytes.size();
        bytes.resize(at + wanted);
        const ssize_t got = ::recv(fd, bytes.data() + at, wanted, MSG_DONTWAIT);
        bytes.resize(at + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return; // the rest comes later
        }
        if (got <= 0) {
            EndConnection(connection); // the sender hung up before its request was in
            return;
        }
        if (connection.m_nExpected == 0 && bytes.size() == HandOverRequest::kHeaderBytes) {
            const std::optional<std::size_t> payloadSize = HandOverRequest::PayloadSize(bytes);
            if (!payloadSize) {
                EndConnection(connection);
                return;
            }
            connection.m_nExpected = HandOverRequest::kHeaderBytes + *payloadSize;
        }
    }
    // More than the request announced: not a sender of ours.
    char extra = 0;
    if (::recv(fd, &extra, 1, MSG_PEEK | MSG_DONTWAIT) > 0) {
        EndConnection(connection);
        return;
    }
    const std::optional<std::vector<std::filesystem::path>> paths = Paths(bytes);
    connection.m_bDone = true;
    bytes.clear();
    if (!paths) {
        EndConnection(connection);
        return;
    }
    // Confirm first, then pass the paths on: opening them may show messages and take longer
    // than the sender waits, and a sender that got no answer opens the files itself.
    const std::span<const std::uint8_t> reply = HandOverRequest::Reply();
    const ssize_t sent = ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    EndConnection(connection);
    if (sent == static_cast<ssize_t>(reply.size())) {
        emit FilesReceived(*paths);
    }
}

} // namespace korvel
