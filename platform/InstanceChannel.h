#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QStringList>

#include "platform/UniqueFd.h"

class QSocketNotifier;

namespace korvel {

/// Lets a second start of the program hand the packages named on its command line to the
/// program that already runs, which opens them; the second start then ends.
///
/// The channel is a local socket in a folder only this user can enter: `$XDG_RUNTIME_DIR`, else
/// a folder `zandro-korvel-<host>` of ours in the user's cache folder (`$XDG_CACHE_HOME`, else
/// `~/.cache`), never in a folder other users share. The receiver also checks each peer's user
/// id, so another user's process is turned away even if it reached the socket.
///
/// Which start receives is settled by an exclusive lock (flock) on `zandro-korvel.socket.lock`
/// beside the socket: whoever holds it receives, however many starts race for it, and the
/// system releases it when that program ends, killed or not. So a socket file left behind never
/// keeps the next start from receiving, and two starts never both take the socket.
///
/// One request and one reply per connection, all numbers big-endian:
///
///     request   offset  size  field
///               0       4     magic "ZKOP"
///               4       1     version, 1
///               5       4     payload size N, at most kMaxRequestBytes - 9
///               9       N     payload:
///                               4      path count C, at least 1
///                               C x    4-byte length L (1 .. kMaxPathBytes), then L bytes of
///                                      UTF-8: an absolute path without NUL characters
///
///     reply     0       4     magic "ZKOP"
///               4       1     version, 1
///               5       1     0: the paths were taken
///
/// The receiver answers only a request it takes; anything else (another user, a wrong magic or
/// version, a size over the limits, a payload that does not parse exactly, a peer that stalls)
/// is closed without a reply. The paths are passed on as they came: the receiver interprets
/// nothing in them.
///
/// The receiving side lives on the window thread and never blocks; HandOver blocks its caller.
class InstanceChannel : public QObject {
    Q_OBJECT

public:
    /// The most a request may take in all, header included.
    static constexpr std::size_t kMaxRequestBytes = 1024 * 1024;
    /// The longest path a request may carry, in bytes (the system's PATH_MAX).
    static constexpr std::size_t kMaxPathBytes = 4096;
    /// How long a connection may take to deliver its request.
    static constexpr std::chrono::milliseconds kDefaultPeerTimeout{5000};

    /// What Claim found.
    enum class Claim {
        Listening,   ///< this program receives
        Taken,       ///< another program holds the channel (it may still be starting)
        Unavailable, ///< no channel can be had here; ErrorString says why
    };

    /// How a hand-over ended.
    enum class Delivery {
        Taken,      ///< the running program confirmed that it took the paths
        NotReached, ///< nothing listens on the socket (yet), or the paths may not be sent
        Closed,     ///< the receiver hung up without confirming (busy, or ending)
        TimedOut,   ///< no confirmation in time
        Untrusted,  ///< the socket's owner is not this user; nothing was sent
    };

    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    /// The absolute path of the channel's socket, or empty when no folder safe for it can be had
    /// (the program then runs without the channel); @p problem, when given, then says why. May
    /// create the fallback folder.
    static QString SocketPath(QString* problem = nullptr);

    /// Takes the channel's lock and starts receiving, unless another program holds it; a socket
    /// left behind by a program that ended is removed and taken over.
    Claim ClaimChannel();

    /// Starts receiving: ClaimChannel() == Claim::Listening.
    bool Listen();

    /// Whether Listen succeeded and the channel receives.
    bool IsListening() const;

    /// Stops receiving and lets the lock go, so that the next start receives instead of handing
    /// over to a program that is ending. Connections still open are cut off unanswered.
    void Close();

    /// Why the last ClaimChannel answered Unavailable.
    QString ErrorString() const { return m_strError; }

    /// Sends @p absolutePaths to the running program and waits at most @p timeoutMs for its
    /// answer. True only when that program confirmed that it took them; false when none answers,
    /// it turned them down, or the list is empty, holds a relative path or exceeds the limits
    /// (nothing is sent then). Blocks; needs no event loop.
    static bool HandOver(const QStringList& absolutePaths, int timeoutMs = 2000);

    /// HandOver, telling how it ended.
    static Delivery Deliver(const QStringList& absolutePaths, int timeoutMs);

    /// A path as a hand-over may carry it, as the file system's bytes: absolute, no NUL, at most
    /// kMaxPathBytes.
    static bool IsAcceptablePath(QByteArrayView bytes);

    /// Changes how long a connection may take to deliver its request (for tests).
    void SetPeerTimeout(std::chrono::milliseconds timeout) { m_peerTimeout = timeout; }

    /// The request HandOver sends for @p absolutePaths, or nothing when they may not be sent.
    static std::optional<QByteArray> EncodeRequest(const QStringList& absolutePaths);

    /// The paths of a complete request, or nothing when it is not one.
    static std::optional<QStringList> DecodeRequest(const QByteArray& request);

    /// Whether the peer of the connected local socket @p fd runs as this process's user.
    static bool PeerIsCurrentUser(qintptr fd);

signals:
    /// A running program's second start handed over these absolute paths, in its order.
    void FilesReceived(const QStringList& paths);

private:
    struct Connection;

    bool ListenOn(const QString& path);
    void StopListening();
    void AcceptConnections();
    void ReadRequest(Connection& connection);
    void EndConnection(Connection& connection);

    UniqueFd m_listener;                          // the listening socket while this program receives
    QSocketNotifier* m_pListenNotifier = nullptr; // wakes AcceptConnections
    QString m_strSocketPath;                      // removed when receiving stops
    UniqueFd m_lock;                              // the channel's lock while this program receives
    QString m_strError;
    std::chrono::milliseconds m_peerTimeout = kDefaultPeerTimeout;
    int m_nOpenConnections = 0; // connections that have not ended yet, deleted or not
};

} // namespace korvel
