#include "platform/ChannelFolder.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>

#include "platform/ErrnoText.h"
#include "platform/UniqueFd.h"

namespace korvel {

namespace {

const QString kSocketName = QStringLiteral("zandro-korvel.socket");

// The system's words for an errno value, as the channel's problems quote them.
QString ErrnoReason(int error) {
    return QString::fromStdString(ErrnoText(error));
}

// A folder only we can enter: a real directory (not a link), ours, mode 0700.
bool IsPrivateFolder(const struct stat& st) {
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
}

using SocketPathResult = Result<QString, ChannelFolder::Failure>;

ChannelFolder::Failure Failed(QString reason) {
    return ChannelFolder::Failure{std::move(reason)};
}

// The socket's path in @p folder, unless it would not fit into a socket address.
SocketPathResult SocketIn(const QString& folder) {
    QString path = QDir::cleanPath(folder + QLatin1Char('/') + kSocketName);
    if (QFile::encodeName(path).size() >= static_cast<qsizetype>(sizeof(sockaddr_un::sun_path))) {
        return Failed(QStringLiteral("the socket's path %1 is too long for a local socket").arg(path));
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
    const SocketPathResult path = SocketIn(QFile::decodeName(runtimeDir));
    return path ? *path : QString();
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
SocketPathResult FallbackFolderSocket() {
    const QByteArray cache = CacheFolder();
    if (cache.isEmpty()) {
        return Failed(QStringLiteral("neither XDG_RUNTIME_DIR nor a home folder is set"));
    }
    const QByteArray folder = cache + "/zandro-korvel-" + QFile::encodeName(HostName());
    const QString shown = QFile::decodeName(folder);
    if (!MakeFolders(cache)) {
        const int error = errno; // before the name's conversion can touch it
        return Failed(QStringLiteral("cannot make %1: %2").arg(QFile::decodeName(cache), ErrnoReason(error)));
    }
    const bool created = ::mkdir(folder.constData(), 0700) == 0;
    if (!created && errno != EEXIST) {
        return Failed(QStringLiteral("cannot make %1: %2").arg(shown, ErrnoReason(errno)));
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
        return Failed(
            QStringLiteral("%1 is not a folder of yours that only you may use (mode 0700)").arg(shown));
    }
    return SocketIn(shown);
}

} // namespace

Result<QString, ChannelFolder::Failure> ChannelFolder::SocketPath() {
    const QString runtime = RuntimeFolderSocket();
    if (runtime.isEmpty()) {
        return FallbackFolderSocket();
    }
    return runtime;
}

} // namespace korvel
