#include "platform/InstanceChannel.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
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
// Connections the system queues for the receiver before a sender's connect must wait.
constexpr int kListenBacklog = 16;
// How long a sender waits before it tries a full queue again.
constexpr int kConnectRetryMs = 10;
// How long the receiver stops accepting when it has no descriptor left for a connection.
constexpr int kAcceptPauseMs = 100;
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

// The local socket address of @p path; SocketIn has checked that it fits.
std::optional<sockaddr_un> SocketAddress(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    sockaddr_un address{};
    if (bytes.isEmpty() || static_cast<std::size_t>(bytes.size()) >= sizeof address.sun_path) {
        return std::nullopt;
    }
    address.sun_family = AF_UNIX;
    std::copy(bytes.begin(), bytes.end(), address.sun_path);
    return address;
}

const sockaddr* AsSocketAddress(const sockaddr_un& address) {
    return reinterpret_cast<const sockaddr*>(&address);
}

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

// A socket connected to the receiver at @p path, or none when nothing listens there. A receiver
// whose queue of connections is full is tried again until @p deadline.
UniqueFd ConnectTo(const QString& path, const QDeadlineTimer& deadline) {
    const std::optional<sockaddr_un> address = SocketAddress(path);
    if (!address) {
        return {};
    }
    for (;;) {
        UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (!socket.valid()) {
            return {};
        }
        if (::connect(socket.get(), AsSocketAddress(*address), sizeof *address) == 0) {
            return socket;
        }
        if (errno != EAGAIN || deadline.hasExpired()) {
            return {};
        }
        ::poll(nullptr, 0, kConnectRetryMs);
    }
}

bool ProgramAnswers(const QString& path) {
    return ConnectTo(path, QDeadlineTimer(kProbeTimeoutMs)).valid();
}

} // namespace

// One connection and what it has delivered so far; a child of the channel. Its notifier goes
// before its socket is closed.
struct InstanceChannel::Connection : QObject {
    Connection(UniqueFd socket, QObject* parent)
        : QObject(parent), m_socket(std::move(socket)), m_notifier(m_socket.get(), QSocketNotifier::Read) {}

    UniqueFd m_socket;
    QSocketNotifier m_notifier;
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

InstanceChannel::InstanceChannel(QObject* parent) : QObject(parent) {}

InstanceChannel::~InstanceChannel() {
    // The socket goes before the lock; the connections go with the channel, unanswered.
    StopListening();
}

QString InstanceChannel::SocketPath(QString* problem) {
    const QString runtime = RuntimeFolderSocket();
    return runtime.isEmpty() ? FallbackFolderSocket(problem) : runtime;
}

InstanceChannel::Claim InstanceChannel::ClaimChannel() {
    if (IsListening()) {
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
    // not take the lock (an earlier version) still answers on it.
    if (SocketExists(path)) {
        if (ProgramAnswers(path)) {
            return Claim::Taken;
        }
        ::unlink(QFile::encodeName(path).constData());
    }
    if (!ListenOn(path)) {
        return Claim::Unavailable;
    }
    m_lock = std::move(lock);
    return Claim::Listening;
}

bool InstanceChannel::Listen() {
    return ClaimChannel() == Claim::Listening;
}

bool InstanceChannel::ListenOn(const QString& path) {
    const std::optional<sockaddr_un> address = SocketAddress(path);
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    const QByteArray name = QFile::encodeName(path);
    // The folder is private already; the socket itself is the user's alone too.
    int error = 0;
    bool bound = false;
    if (!address) {
        error = ENAMETOOLONG;
    } else if (!socket.valid() || ::bind(socket.get(), AsSocketAddress(*address), sizeof *address) != 0) {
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
        m_strError = QStringLiteral("cannot listen on %1: %2").arg(path, ErrnoReason(error));
        return false;
    }
    m_listener = std::move(socket);
    m_strSocketPath = path;
    m_pListenNotifier = new QSocketNotifier(m_listener.get(), QSocketNotifier::Read, this);
    connect(m_pListenNotifier, &QSocketNotifier::activated, this, &InstanceChannel::AcceptConnections);
    return true;
}

void InstanceChannel::StopListening() {
    delete m_pListenNotifier;
    m_pListenNotifier = nullptr;
    if (m_listener.valid()) {
        m_listener.reset();
        ::unlink(QFile::encodeName(m_strSocketPath).constData());
        m_strSocketPath.clear();
    }
}

bool InstanceChannel::IsListening() const {
    return m_listener.valid();
}

void InstanceChannel::Close() {
    StopListening();
    for (Connection* connection : findChildren<Connection*>(Qt::FindDirectChildrenOnly)) {
        EndConnection(*connection);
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
    const UniqueFd socket = ConnectTo(path, deadline);
    if (!socket.valid()) {
        return Delivery::NotReached;
    }
    // The folder is ours, so the peer should be too; the paths of our files go to no one else.
    if (!PeerIsCurrentUser(socket.get())) {
        return Delivery::Untrusted;
    }
    // A wait that ends early: the receiver hung up, or time ran out.
    for (qsizetype sent = 0; sent < request->size();) {
        const ssize_t n = ::send(socket.get(), request->constData() + sent,
                                 std::size_t(request->size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += n;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (WaitFor(socket.get(), POLLOUT, deadline) == Wait::TimedOut) {
                return Delivery::TimedOut;
            }
        } else {
            return Delivery::Closed;
        }
    }
    const QByteArray expected = Reply();
    QByteArray reply;
    while (reply.size() < expected.size()) {
        std::array<char, 16> buffer{};
        const ssize_t n =
            ::recv(socket.get(), buffer.data(), std::size_t(expected.size() - reply.size()), MSG_DONTWAIT);
        if (n > 0) {
            reply.append(buffer.data(), n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (WaitFor(socket.get(), POLLIN, deadline) == Wait::TimedOut) {
                return Delivery::TimedOut;
            }
        } else {
            return Delivery::Closed;
        }
    }
    return reply == expected ? Delivery::Taken : Delivery::Closed;
}

void InstanceChannel::AcceptConnections() {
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
        if (m_nOpenConnections >= kMaxOpenConnections || !PeerIsCurrentUser(socket.get())) {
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
void InstanceChannel::EndConnection(Connection& connection) {
    if (connection.m_bEnded) {
        return;
    }
    connection.m_bEnded = true;
    --m_nOpenConnections;
    connection.m_notifier.setEnabled(false);
    ::shutdown(connection.m_socket.get(), SHUT_RDWR); // the sender sees the end at once
    connection.deleteLater();
}

void InstanceChannel::ReadRequest(Connection& connection) {
    if (connection.m_bDone || connection.m_bEnded) {
        return;
    }
    const int fd = connection.m_socket.get();
    QByteArray& bytes = connection.m_bytes;
    for (;;) {
        const qsizetype wanted =
            (connection.m_nExpected > 0 ? connection.m_nExpected : kHeaderBytes) - bytes.size();
        if (wanted == 0) {
            break;
        }
        const qsizetype at = bytes.size();
        bytes.resize(at + wanted);
        const ssize_t got = ::recv(fd, bytes.data() + at, std::size_t(wanted), MSG_DONTWAIT);
        bytes.resize(at + std::max<qsizetype>(got, 0));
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
        if (connection.m_nExpected == 0 && bytes.size() == kHeaderBytes) {
            const std::optional<std::uint32_t> payloadSize = PayloadSize(bytes);
            if (!payloadSize) {
                EndConnection(connection);
                return;
            }
            connection.m_nExpected = kHeaderBytes + static_cast<qsizetype>(*payloadSize);
        }
    }
    // More than the request announced: not a sender of ours.
    char extra = 0;
    if (::recv(fd, &extra, 1, MSG_PEEK | MSG_DONTWAIT) > 0) {
        EndConnection(connection);
        return;
    }
    std::optional<QStringList> paths = DecodeRequest(bytes);
    connection.m_bDone = true;
    bytes.clear();
    if (!paths) {
        EndConnection(connection);
        return;
    }
    // Confirm first, then pass the paths on: opening them may show messages and take longer
    // than the sender waits, and a sender that got no answer opens the files itself.
    const QByteArray reply = Reply();
    const ssize_t sent =
        ::send(fd, reply.constData(), std::size_t(reply.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    EndConnection(connection);
    if (sent == reply.size()) {
        emit FilesReceived(*paths);
    }
}

} // namespace korvel
