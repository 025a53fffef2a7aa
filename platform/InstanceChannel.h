#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace korvel {

/// Lets a second start of the program hand the packages named on its command line to the
/// program that already runs, which opens them; the second start then ends.
///
/// The channel is a local socket in a folder only this user can enter: `$XDG_RUNTIME_DIR`, else
/// a folder `korvel-<uid>` of ours in the temporary folder. The receiver also checks each peer's
/// user id, so another user's process is turned away even if it reached the socket.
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

    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    /// The absolute path of the channel's socket, or empty when no folder safe for it can be had
    /// (the program then runs without the channel). May create the fallback folder.
    static QString SocketPath();

    /// Starts receiving. False when another running program answers on the socket (this start
    /// is then the second one) or when the channel cannot be set up; a socket left behind by a
    /// program that ended is removed and taken over.
    bool Listen();

    /// Whether Listen succeeded and the channel receives.
    bool IsListening() const;

    /// Sends @p absolutePaths to the running program and waits at most @p timeoutMs for its
    /// answer. True only when that program confirmed that it took them; false when none answers,
    /// it turned them down, or the list is empty, holds a relative path or exceeds the limits
    /// (nothing is sent then). Blocks; needs no event loop.
    static bool HandOver(const QStringList& absolutePaths, int timeoutMs = 2000);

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
    struct PendingRequest;

    void AcceptConnections();
    void ReadRequest(QLocalSocket* socket, PendingRequest& pending);

    QLocalServer* m_pServer = nullptr;
    std::chrono::milliseconds m_peerTimeout = kDefaultPeerTimeout;
    int m_nOpenConnections = 0;
};

} // namespace korvel
