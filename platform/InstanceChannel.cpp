#include "platform/InstanceChannel.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStringDecoder>
#include <QTimer>

#include "platform/ByteOrder.h"
#include "platform/UniqueFd.h"

namespace korvel {

namespace {

constexpr char kMagic[] = {'Z', 'K', 'O', 'P'};
constexpr std::uint8_t kVersion = 1;
constexpr qsizetype kHeaderBytes = 9;
constexpr std::uint8_t kTaken = 0;
const QString kSocketName = QStringLiteral("zandro-korvel.socket");

// Enough requests in flight for several starts at once; more are turned away unread.
constexpr int kMaxOpenConnections = 8;
// What the socket may buffer ahead of us; the request is collected in its own buffer.
constexpr qint64 kSocketReadBuffer = qint64{64} * 1024;
// How long Listen waits to see whether a program answers on an existing socket.
constexpr int kProbeTimeoutMs = 1000;

void AppendUint32(QByteArray& out, std::uint32_t value) {
    std::array<std::uint8_t, 4> bytes{};
    WriteBe32(bytes, 0, value);
    out.append(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// The caller has checked that four bytes are left at @p at.
std::uint32_t ReadUint32(const QByteArray& in, qsizetype at) {
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(in.constData()), std::size_t(in.size()));
    return ReadBe32(bytes, static_cast<std::size_t>(at));
}

QByteArray Header(std::uint32_t payloadSize) {
    QByteArray header(kMagic, sizeof kMagic);
    header.append(static_cast<char>(kVersion));
    AppendUint32(header, payloadSize);
    return header;
}

QByteArray Reply() {
    QByteArray reply(kMagic, sizeof kMagic);
    reply.append(static_cast<char>(kVersion));
    reply.append(static_cast<char>(kTaken));
    return reply;
}

// The payload size a request header announces, or nothing when the header is not ours or
// announces more than a request may hold. @p header holds at least kHeaderBytes bytes.
std::optional<std::uint32_t> PayloadSize(const QByteArray& header) {
    if (!header.startsWith(QByteArrayView(kMagic, sizeof kMagic)) ||
        static_cast<std::uint8_t>(header[4]) != kVersion) {
        return std::nullopt;
    }
    const std::uint32_t size = ReadUint32(header, 5);
    if (size > InstanceChannel::kMaxRequestBytes - kHeaderBytes) {
        return std::nullopt;
    }
    return size;
}

// A path as the protocol carries it: absolute, no NUL, within the length limit. Checked on the
// bytes, so that a byte-order mark or an invalid sequence cannot turn into a leading '/'.
bool IsAcceptablePath(QByteArrayView utf8) {
    return !utf8.isEmpty() && static_cast<std::size_t>(utf8.size()) <= InstanceChannel::kMaxPathBytes &&
           utf8[0] == '/' && !utf8.contains('\0');
}

// A folder only we can enter: a real directory (not a link), ours, mode 0700.
bool IsPrivateFolder(const struct stat& st) {
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
}

// The socket's path in @p folder, or empty when it would not fit into a socket address.
QString SocketIn(const QString& folder) {
    QString path = QDir::cleanPath(folder + QLatin1Char('/') + kSocketName);
    if (QFile::encodeName(path).size() >= static_cast<qsizetype>(sizeof(sockaddr_un::sun_path))) {
        return {};
    }
    return path;
}

QString RuntimeFolderSocket() {
    const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
    if (!runtimeDir.startsWith('/')) {
        return {};
    }
    struct stat st {};
    if (::lstat(runtimeDir.constData(), &st) != 0 || !IsPrivateFolder(st)) {
        return {};
    }
    return SocketIn(QFile::decodeName(runtimeDir));
}

// Our own folder in the temporary folder, made when missing. An existing one is used only when
// it passes the same checks as the runtime folder; it is never repaired, since a folder we did
// not just make may have been prepared by someone else.
QString FallbackFolderSocket() {
    const QByteArray folder =
        QFile::encodeName(QDir::tempPath() + QStringLiteral("/korvel-") + QString::number(::geteuid()));
    const bool created = ::mkdir(folder.constData(), 0700) == 0;
    if (!created && errno != EEXIST) {
        return {};
    }
    const UniqueFd fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
        return {};
    }
    // The umask may have taken bits off the folder we just made.
    if (created && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) != 0700) {
        if (::fchmod(fd.get(), 0700) != 0 || ::fstat(fd.get(), &st) != 0) {
            return {};
        }
    }
    if (!IsPrivateFolder(st)) {
        return {};
    }
    return SocketIn(QFile::decodeName(folder));
}

bool SocketExists(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool ProgramAnswers(const QString& path) {
    QLocalSocket probe;
    probe.connectToServer(path);
    const bool answers = probe.waitForConnected(kProbeTimeoutMs);
    probe.abort();
    return answers;
}

} // namespace

// What one connection has delivered so far; a child of its socket, so it goes with it.
struct InstanceChannel::PendingRequest : QObject {
    explicit PendingRequest(QLocalSocket* socket) : QObject(socket) {}

    QByteArray m_bytes;
    qsizetype m_nExpected = 0; // the whole request's size once the header is in, else 0
    bool m_bDone = false;
};

InstanceChannel::InstanceChannel(QObject* parent) : QObject(parent), m_pServer(new QLocalServer(this)) {
    m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_pServer, &QLocalServer::newConnection, this, &InstanceChannel::AcceptConnections);
}

InstanceChannel::~InstanceChannel() {
    // Closes the open connections (their destruction updates the count) and removes the socket.
    delete m_pServer;
}

QString InstanceChannel::SocketPath() {
    const QString runtime = RuntimeFolderSocket();
    return runtime.isEmpty() ? FallbackFolderSocket() : runtime;
}

bool InstanceChannel::Listen() {
    if (m_pServer->isListening()) {
        return true;
    }
    const QString path = SocketPath();
    if (path.isEmpty()) {
        return false;
    }
    // Two starts at once must not both decide that the socket is stale: the second would take the
    // name from the first, whose channel would then be lost.
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(2 * kProbeTimeoutMs)) {
        return false;
    }
    // Asked before listening: with UserAccessOption, QLocalServer binds under a temporary name and
    // renames it over whatever has the path, a live program's socket included, so listen() itself
    // never reports the name as taken.
    if (SocketExists(path)) {
        if (ProgramAnswers(path)) {
            return false;
        }
        QLocalServer::removeServer(path);
    }
    return m_pServer->listen(path);
}

bool InstanceChannel::IsListening() const {
    return m_pServer->isListening();
}

std::optional<QByteArray> InstanceChannel::EncodeRequest(const QStringList& absolutePaths) {
    if (absolutePaths.isEmpty()) {
        return std::nullopt;
    }
    QByteArray payload;
    AppendUint32(payload, static_cast<std::uint32_t>(absolutePaths.size()));
    for (const QString& path : absolutePaths) {
        const QByteArray utf8 = path.toUtf8();
        if (!IsAcceptablePath(utf8) ||
            static_cast<std::size_t>(kHeaderBytes + payload.size() + 4 + utf8.size()) > kMaxRequestBytes) {
            return std::nullopt;
        }
        AppendUint32(payload, static_cast<std::uint32_t>(utf8.size()));
        payload.append(utf8);
    }
    return Header(static_cast<std::uint32_t>(payload.size())) + payload;
}

std::optional<QStringList> InstanceChannel::DecodeRequest(const QByteArray& request) {
    if (request.size() < kHeaderBytes) {
        return std::nullopt;
    }
    const std::optional<std::uint32_t> payloadSize = PayloadSize(request);
    if (!payloadSize || request.size() - kHeaderBytes != static_cast<qsizetype>(*payloadSize)) {
        return std::nullopt;
    }
    qsizetype at = kHeaderBytes;
    if (request.size() - at < 4) {
        return std::nullopt;
    }
    const std::uint32_t count = ReadUint32(request, at);
    at += 4;
    // Each path takes at least five bytes; a count that cannot fit is refused before any work.
    if (count == 0 || count > static_cast<std::uint32_t>((request.size() - at) / 5)) {
        return std::nullopt;
    }
    QStringList paths;
    paths.reserve(static_cast<qsizetype>(count));
    for (std::uint32_t i = 0; i < count; ++i) {
        if (request.size() - at < 4) {
            return std::nullopt;
        }
        const std::uint32_t length = ReadUint32(request, at);
        at += 4;
        if (length > static_cast<std::uint32_t>(request.size() - at)) {
            return std::nullopt;
        }
        const QByteArrayView utf8(request.constData() + at, static_cast<qsizetype>(length));
        at += static_cast<qsizetype>(length);
        if (!IsAcceptablePath(utf8)) {
            return std::nullopt;
        }
        // Stateless: no sequence may continue across paths. ConvertInitialBom: a leading BOM
        // stays a character instead of being dropped silently.
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        QString path = decoder.decode(utf8);
        if (decoder.hasError()) {
            return std::nullopt;
        }
        paths.append(std::move(path));
    }
    if (at != request.size()) {
        return std::nullopt;
    }
    return paths;
}

bool InstanceChannel::PeerIsCurrentUser(qintptr fd) {
    if (fd < 0) {
        return false;
    }
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
        length != sizeof peer) {
        return false;
    }
    return peer.uid == ::geteuid();
}

bool InstanceChannel::HandOver(const QStringList& absolutePaths, int timeoutMs) {
    const std::optional<QByteArray> request = EncodeRequest(absolutePaths);
    const QString path = SocketPath();
    if (!request || path.isEmpty()) {
        return false;
    }
    const QDeadlineTimer deadline(timeoutMs);
    const auto remaining = [&] { return static_cast<int>(deadline.remainingTime()); };

    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(remaining())) {
        return false;
    }
    // The folder is ours, so the peer should be too; the paths of our files go to no one else.
    if (!PeerIsCurrentUser(socket.socketDescriptor())) {
        return false;
    }
    if (socket.write(*request) != request->size()) {
        return false;
    }
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(remaining())) {
            return false;
        }
    }
    const QByteArray expected = Reply();
    QByteArray reply;
    while (reply.size() < expected.size()) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(remaining())) {
            return false;
        }
        reply += socket.read(expected.size() - reply.size());
    }
    return reply == expected;
}

void InstanceChannel::AcceptConnections() {
    while (QLocalSocket* socket = m_pServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (m_nOpenConnections >= kMaxOpenConnections || !PeerIsCurrentUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_nOpenConnections;
        connect(socket, &QObject::destroyed, this, [this] { --m_nOpenConnections; });
        socket->setReadBufferSize(kSocketReadBuffer);
        auto* pending = new PendingRequest(socket);
        connect(socket, &QLocalSocket::readyRead, pending,
                [this, socket, pending] { ReadRequest(socket, *pending); });
        QTimer::singleShot(m_peerTimeout, pending, [socket] { socket->abort(); });
        if (socket->bytesAvailable() > 0) {
            ReadRequest(socket, *pending);
        }
    }
}

void InstanceChannel::ReadRequest(QLocalSocket* socket, PendingRequest& pending) {
    if (pending.m_bDone) {
        return;
    }
    while (socket->bytesAvailable() > 0) {
        const qsizetype wanted =
            (pending.m_nExpected > 0 ? pending.m_nExpected : kHeaderBytes) - pending.m_bytes.size();
        if (wanted == 0) {
            // More than the request announced: not a sender of ours.
            socket->abort();
            return;
        }
        pending.m_bytes += socket->read(wanted);
        if (pending.m_nExpected == 0 && pending.m_bytes.size() == kHeaderBytes) {
            const std::optional<std::uint32_t> payloadSize = PayloadSize(pending.m_bytes);
            if (!payloadSize) {
                socket->abort();
                return;
            }
            pending.m_nExpected = kHeaderBytes + static_cast<qsizetype>(*payloadSize);
        }
    }
    if (pending.m_nExpected == 0 || pending.m_bytes.size() < pending.m_nExpected) {
        return;
    }
    std::optional<QStringList> paths = DecodeRequest(pending.m_bytes);
    pending.m_bDone = true;
    pending.m_bytes.clear();
    if (!paths) {
        socket->abort();
        return;
    }
    // Confirm first, then pass the paths on: opening them may show messages and take longer
    // than the sender waits, and a sender that got no answer opens the files itself.
    const QByteArray reply = Reply();
    if (socket->write(reply) != reply.size() || !socket->flush()) {
        socket->abort();
        return;
    }
    socket->disconnectFromServer();
    emit FilesReceived(*paths);
}

} // namespace korvel
