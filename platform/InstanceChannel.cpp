#include "platform/InstanceChannel.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <QDeadlineTimer>
#include <QFile>

#include "platform/ChannelFolder.h"
#include "platform/ErrnoText.h"
#include "platform/LocalSocket.h"

namespace korvel {

namespace {

// How long the claim waits to see whether a program answers on an existing socket.
constexpr int kProbeTimeoutMs = 1000;

// The system's words for an errno value, as the channel's problems quote them.
QString ErrnoReason(int error) {
    return QString::fromStdString(ErrnoText(error));
}

bool SocketExists(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool ProgramAnswers(const QString& path) {
    return ChannelSender::Connect(path, QDeadlineTimer(kProbeTimeoutMs)).valid();
}

// The request for @p absolutePaths, or nothing when they may not be sent.
std::optional<std::vector<std::uint8_t>> RequestFor(const std::vector<std::filesystem::path>& absolutePaths) {
    std::vector<std::string> paths;
    paths.reserve(absolutePaths.size());
    for (const std::filesystem::path& path : absolutePaths) {
        // A path travels as the file system's bytes, so a name that is not UTF-8 arrives intact.
        paths.push_back(path.native());
    }
    return HandOverRequest::Encode(paths);
}

} // namespace

InstanceChannel::InstanceChannel(QObject* parent) : QObject(parent) {
    connect(&m_receiver, &ChannelReceiver::FilesReceived, this, &InstanceChannel::FilesReceived);
}

InstanceChannel::~InstanceChannel() {
    // The socket goes before the lock; the connections go with the channel, unanswered.
    m_receiver.StopListening();
}

bool InstanceChannel::IsAcceptablePath(QByteArrayView bytes) {
    // Checked on the bytes the file system will see.
    return HandOverRequest::IsAcceptablePath(std::string_view(bytes.data(), std::size_t(bytes.size())));
}

Result<QString, ChannelFolder::Failure> InstanceChannel::SocketPath() {
    return ChannelFolder::SocketPath();
}

InstanceChannel::Claim InstanceChannel::ClaimChannel() {
    if (IsListening()) {
        return Claim::Listening;
    }
    m_strError.clear();
    const auto socket = SocketPath();
    if (!socket) {
        m_strError = socket.failure().reason;
        return Claim::Unavailable;
    }
    const QString& path = *socket;
    const QString lockPath = path + QStringLiteral(".lock");
    UniqueFd lock(
        ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock.valid()) {
        m_strError = QStringLiteral("cannot open %1: %2").arg(lockPath, ErrnoReason(errno));
        return Claim::Unavailable;
    }
    int locked = 0;
    do {
        locked = ::flock(lock.get(), LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        if (errno == EWOULDBLOCK) {
            return Claim::Taken;
        }
        m_strError = QStringLiteral("cannot lock %1: %2").arg(lockPath, ErrnoReason(errno));
        return Claim::Unavailable;
    }
    // Holding the lock, any socket at the path is one left behind, unless a program that does
    // not take the lock (an earlier version) still answers on it.
    if (SocketExists(path)) {
        if (ProgramAnswers(path)) {
            return Claim::Taken;
        }
        ::unlink(QFile::encodeName(path).constData());
    }
    if (!m_receiver.Listen(path, m_strError)) {
        return Claim::Unavailable;
    }
    m_lock = std::move(lock);
    return Claim::Listening;
}

bool InstanceChannel::Listen() {
    return ClaimChannel() == Claim::Listening;
}

bool InstanceChannel::IsListening() const {
    return m_receiver.IsListening();
}

void InstanceChannel::Close() {
    m_receiver.Close();
    m_lock.reset();
}

std::optional<QByteArray>
InstanceChannel::EncodeRequest(const std::vector<std::filesystem::path>& absolutePaths) {
    const std::optional<std::vector<std::uint8_t>> request = RequestFor(absolutePaths);
    if (!request) {
        return std::nullopt;
    }
    return QByteArray(reinterpret_cast<const char*>(request->data()), qsizetype(request->size()));
}

std::optional<std::vector<std::filesystem::path>> InstanceChannel::DecodeRequest(const QByteArray& request) {
    return ChannelReceiver::Paths(
        std::span(reinterpret_cast<const std::uint8_t*>(request.constData()), std::size_t(request.size())));
}

bool InstanceChannel::PeerIsCurrentUser(qintptr fd) {
    return fd >= 0 && fd <= INT_MAX && LocalSocket::PeerIsCurrentUser(static_cast<int>(fd));
}

bool InstanceChannel::HandOver(const std::vector<std::filesystem::path>& absolutePaths, int timeoutMs) {
    return Deliver(absolutePaths, timeoutMs) == Delivery::Taken;
}

InstanceChannel::Delivery InstanceChannel::Deliver(const std::vector<std::filesystem::path>& absolutePaths,
                                                   int timeoutMs) {
    const std::optional<std::vector<std::uint8_t>> request = RequestFor(absolutePaths);
    const auto path = SocketPath();
    if (!request || !path) {
        return Delivery::NotReached;
    }
    return ChannelSender::Send(*path, *request, QDeadlineTimer(timeoutMs));
}

} // namespace korvel
