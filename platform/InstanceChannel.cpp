#include "platform/InstanceChannel.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include "platform/ByteOrder.h"
#include "platform/ErrnoText.h"
#include "platform/FileName.h"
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

// The system's words for an errno value, as the channel's problems quote them.
QString ErrnoReason(int error) {
    return QString::fromStdString(ErrnoText(error));
}

// A folder only we can enter: a real directory (not a link), ours, mode 0700.
bool IsPrivateFolder(const struct stat& st) {
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
}

// The socket's path in @p folder, or empty when it would not fit into a socket address.
QString SocketIn(const QString& folder, QString* problem) {
    QString path = QDir::cleanPath(folder + QLatin1Char('/') + kSocketName);
    if (QFile::encodeName(path).size() >= static_cast<qsizetype>(sizeof(sockaddr_un::sun_path))) {
        if (problem) {
            *problem = QStringLiteral("the socket's path %1 is too long for a local socket").arg(path);
        }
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
    return SocketIn(QFile::decodeName(runtimeDir), nullptr);
}

// The user's cache folder: $XDG_CACHE_HOME when it is absolute (a relative one is to be
// ignored), else .cache in the home folder; empty when there is no home to be found.
QByteArray CacheFolder() {
    QByteArray cache = qgetenv("XDG_CACHE_HOME");
    if (cache.startsWith('/')) {
        return cache;
    }
    QByteArray home = qgetenv("HOME");
    if (!home.startsWith('/')) {
        passwd entry{};
        passwd* found = nullptr;
        std::array<char, 4096> buffer{};
        if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
            !found->pw_dir || found->pw_dir[0] != '/') {
            return {};
        }
        home = found->pw_dir;
    }
    return home + "/.cache";
}

// Makes @p folder and any missing folder above it, each 0700 whatever the umask (so that the
// next one can be made inside it). Folders that exist are left as they are.
bool MakeFolders(const QByteArray& folder) {
    for (qsizetype slash = folder.indexOf('/', 1);; slash = folder.indexOf('/', slash + 1)) {
        const QByteArray part = slash < 0 ? folder : folder.left(slash);
        if (!part.isEmpty() && !part.endsWith('/')) {
            if (::mkdir(part.constData(), 0700) == 0) {
                ::chmod(part.constData(), 0700);
            } else if (errno != EEXIST) {
                return false;
            }
        }
        if (slash < 0) {
            return true;
        }
    }
}

// This machine's name as a folder name may hold it: programs on two machines that share a home
// folder must not share a channel, as neither could reach the other's socket.
QString HostName() {
    std::array<char, 256> name{};
    if (::gethostname(name.data(), name.size() - 1) != 0 || name[0] == '\0') {
        return QStringLiteral("localhost");
    }
    QString host = QString::fromLatin1(name.data());
    for (QChar& c : host) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') ||
              c == QLatin1Char('_')) ||
            c.unicode() > 0x7F) {
            c = QLatin1Char('_');
        }
    }
    return host.left(64);
}

// Our own folder in the user's cache folder, made when missing. The home folder is the user's,
// so no other user can have made ours first there, as anyone may in the shared temporary
// folder. An existing one is used only when it passes the same checks as the runtime folder;
// it is never repaired, since a folder we did not just make may have been prepared by someone
// else.
QString FallbackFolderSocket(QString* problem) {
    const QByteArray cache = CacheFolder();
    if (cache.isEmpty()) {
        if (problem) {
            *problem = QStringLiteral("neither XDG_RUNTIME_DIR nor a home folder is set");
        }
        return {};
    }
    const QByteArray folder = cache + "/zandro-korvel-" + QFile::encodeName(HostName());
    const QString shown = QFile::decodeName(folder);
    if (!MakeFolders(cache)) {
        const int error = errno; // before the name's conversion can touch it
        if (problem) {
            *problem = QStringLiteral("cannot make %1: %2").arg(QFile::decodeName(cache), ErrnoReason(error));
        }
        return {};
    }
    const bool created = ::mkdir(folder.constData(), 0700) == 0;
    if (!created && errno != EEXIST) {
        if (problem) {
            *problem = QStringLiteral("cannot make %1: %2").arg(shown, ErrnoReason(errno));
        }
        return {};
    }
    const UniqueFd fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    bool usable = fd.valid() && ::fstat(fd.get(), &st) == 0;
    // The umask may have taken bits off the folder we just made.
    if (usable && created && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 07777) != 0700) {
        usable = ::fchmod(fd.get(), 0700) == 0 && ::fstat(fd.get(), &st) == 0;
    }
    if (!usable || !IsPrivateFolder(st)) {
        if (problem) {
            *problem =
                QStringLiteral("%1 is not a folder of yours that only you may use (mode 0700)").arg(shown);
        }
        return {};
    }
    return SocketIn(shown, problem);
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
    bool m_bEnded = false; // the connection is over and no longer counted
};

bool InstanceChannel::IsAcceptablePath(QByteArrayView bytes) {
    // Checked on the bytes the file system will see.
    return !bytes.isEmpty() && static_cast<std::size_t>(bytes.size()) <= kMaxPathBytes && bytes[0] == '/' &&
           !bytes.contains('\0');
}

InstanceChannel::InstanceChannel(QObject* parent) : QObject(parent), m_pServer(new QLocalServer(this)) {
    m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_pServer, &QLocalServer::newConnection, this, &InstanceChannel::AcceptConnections);
}

InstanceChannel::~InstanceChannel() {
    // The connections' handlers must not run while the sockets go; deleting the server closes
    // them and removes the socket, and the lock goes after it.
    for (QLocalSocket* socket : m_pServer->findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly)) {
        socket->disconnect();
    }
    delete m_pServer;
}

QString InstanceChannel::SocketPath(QString* problem) {
    const QString runtime = RuntimeFolderSocket();
    return runtime.isEmpty() ? FallbackFolderSocket(problem) : runtime;
}

InstanceChannel::Claim InstanceChannel::ClaimChannel() {
    if (m_pServer->isListening()) {
        return Claim::Listening;
    }
    m_strError.clear();
    const QString path = SocketPath(&m_strError);
    if (path.isEmpty()) {
        return Claim::Unavailable;
    }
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
    // not take the lock (an earlier version) still answers on it. Asked before listening: with
    // UserAccessOption, QLocalServer binds under a temporary name and renames it over whatever
    // has the path, a live program's socket included.
    if (SocketExists(path)) {
        if (ProgramAnswers(path)) {
            return Claim::Taken;
        }
        QLocalServer::removeServer(path);
    }
    if (!m_pServer->listen(path)) {
        m_strError = QStringLiteral("cannot listen on %1: %2").arg(path, m_pServer->errorString());
        return Claim::Unavailable;
    }
    m_lock = std::move(lock);
    return Claim::Listening;
}

bool InstanceChannel::Listen() {
    return ClaimChannel() == Claim::Listening;
}

bool InstanceChannel::IsListening() const {
    return m_pServer->isListening();
}

void InstanceChannel::Close() {
    m_pServer->close();
    for (QLocalSocket* socket : m_pServer->findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly)) {
        socket->abort();
    }
    m_lock.reset();
}

std::optional<QByteArray> InstanceChannel::EncodeRequest(const QStringList& absolutePaths) {
    if (absolutePaths.isEmpty()) {
        return std::nullopt;
    }
    QByteArray payload;
    AppendUint32(payload, static_cast<std::uint32_t>(absolutePaths.size()));
    for (const QString& path : absolutePaths) {
        // A path travels as the file system's bytes, so a name that is not UTF-8 arrives intact.
        const QByteArray bytes = QByteArray::fromStdString(FileNameToPath(path).native());
        if (!IsAcceptablePath(bytes) ||
            static_cast<std::size_t>(kHeaderBytes + payload.size() + 4 + bytes.size()) > kMaxRequestBytes) {
            return std::nullopt;
        }
        AppendUint32(payload, static_cast<std::uint32_t>(bytes.size()));
        payload.append(bytes);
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
        const QByteArrayView bytes(request.constData() + at, static_cast<qsizetype>(length));
        at += static_cast<qsizetype>(length);
        if (!IsAcceptablePath(bytes)) {
            return std::nullopt;
        }
        paths.append(FileNameFromBytes(std::string_view(bytes.constData(), std::size_t(bytes.size()))));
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
    return Deliver(absolutePaths, timeoutMs) == Delivery::Taken;
}

InstanceChannel::Delivery InstanceChannel::Deliver(const QStringList& absolutePaths, int timeoutMs) {
    const std::optional<QByteArray> request = EncodeRequest(absolutePaths);
    const QString path = SocketPath();
    if (!request || path.isEmpty()) {
        return Delivery::NotReached;
    }
    const QDeadlineTimer deadline(timeoutMs);
    const auto remaining = [&] { return static_cast<int>(deadline.remainingTime()); };
    // Why a wait ended early: the receiver hung up, or time ran out.
    QLocalSocket socket;
    const auto failed = [&] {
        return socket.state() == QLocalSocket::UnconnectedState ||
                       socket.error() == QLocalSocket::PeerClosedError
                   ? Delivery::Closed
                   : Delivery::TimedOut;
    };

    socket.connectToServer(path);
    if (!socket.waitForConnected(remaining())) {
        return Delivery::NotReached;
    }
    // The folder is ours, so the peer should be too; the paths of our files go to no one else.
    if (!PeerIsCurrentUser(socket.socketDescriptor())) {
        return Delivery::Untrusted;
    }
    if (socket.write(*request) != request->size()) {
        return failed();
    }
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(remaining())) {
            return failed();
        }
    }
    const QByteArray expected = Reply();
    QByteArray reply;
    while (reply.size() < expected.size()) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(remaining())) {
            return failed();
        }
        reply += socket.read(expected.size() - reply.size());
    }
    return reply == expected ? Delivery::Taken : Delivery::Closed;
}

void InstanceChannel::AcceptConnections() {
    while (QLocalSocket* socket = m_pServer->nextPendingConnection()) {
        if (m_nOpenConnections >= kMaxOpenConnections || !PeerIsCurrentUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_nOpenConnections;
        socket->setReadBufferSize(kSocketReadBuffer);
        auto* pending = new PendingRequest(socket);
        connect(socket, &QLocalSocket::disconnected, pending,
                [this, socket, pending] { EndConnection(socket, *pending); });
        connect(socket, &QLocalSocket::readyRead, pending,
                [this, socket, pending] { ReadRequest(socket, *pending); });
        QTimer::singleShot(m_peerTimeout, pending,
                           [this, socket, pending] { EndConnection(socket, *pending); });
        if (socket->bytesAvailable() > 0) {
            ReadRequest(socket, *pending);
        }
    }
}

// A connection's place is given back the moment it ends, not when its socket is deleted: the
// deletion is deferred, and a deferred deletion waits while a nested loop runs (a message box's
// for a file just handed over), which would keep the place taken for as long.
void InstanceChannel::EndConnection(QLocalSocket* socket, PendingRequest& pending) {
    if (pending.m_bEnded) {
        return;
    }
    pending.m_bEnded = true;
    --m_nOpenConnections;
    if (socket->state() != QLocalSocket::UnconnectedState) {
        socket->abort();
    }
    socket->deleteLater();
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
            EndConnection(socket, pending);
            return;
        }
        pending.m_bytes += socket->read(wanted);
        if (pending.m_nExpected == 0 && pending.m_bytes.size() == kHeaderBytes) {
            const std::optional<std::uint32_t> payloadSize = PayloadSize(pending.m_bytes);
            if (!payloadSize) {
                EndConnection(socket, pending);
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
        EndConnection(socket, pending);
        return;
    }
    // Confirm first, then pass the paths on: opening them may show messages and take longer
    // than the sender waits, and a sender that got no answer opens the files itself.
    const QByteArray reply = Reply();
    if (socket->write(reply) != reply.size() || !socket->flush() || socket->bytesToWrite() > 0) {
        EndConnection(socket, pending);
        return;
    }
    EndConnection(socket, pending);
    emit FilesReceived(*paths);
}

} // namespace korvel
