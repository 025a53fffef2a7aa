#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>

#include "platform/ChannelFolder.h"
#include "platform/ChannelReceiver.h"
#include "platform/ChannelSender.h"
#include "platform/HandOverRequest.h"
#include "platform/UniqueFd.h"

namespace korvel {

/// Lets a second start of the program hand the packages named on its command line to the
/// program that already runs, which opens them; the second start then ends.
///
/// The channel is a local socket in a folder only this user can enter (ChannelFolder). The
/// running program receives on it (ChannelReceiver), a second start sends to it (ChannelSender),
/// and both speak HandOverRequest's format.
///
/// Which start receives is settled by an exclusive lock (flock) on `zandro-korvel.socket.lock`
/// beside the socket: whoever holds it receives, however many starts race for it, and the
/// system releases it when that program ends, killed or not. So a socket file left behind never
/// keeps the next start from receiving, and two starts never both take the socket.
///
/// The receiving side lives on the window thread and never blocks; HandOver blocks its caller.
class InstanceChannel : public QObject {
    Q_OBJECT

public:
    /// The most a request may take in all, header included.
    static constexpr std::size_t kMaxRequestBytes = HandOverRequest::kMaxRequestBytes;
    /// The longest path a request may carry, in bytes (the system's PATH_MAX).
    static constexpr std::size_t kMaxPathBytes = HandOverRequest::kMaxPathBytes;
    /// How long a connection may take to deliver its request.
    static constexpr std::chrono::milliseconds kDefaultPeerTimeout = ChannelReceiver::kDefaultPeerTimeout;

    /// What Claim found.
    enum class Claim {
        Listening,   ///< this program receives
        Taken,       ///< another program holds the channel (it may still be starting)
        Unavailable, ///< no channel can be had here; ErrorString says why
    };

    /// How a hand-over ended.
    using Delivery = ChannelSender::Delivery;

    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    /// The absolute path of the channel's socket, or why no folder safe for it can be had (the
    /// program then runs without the channel). May create the fallback folder.
    static Result<QString, ChannelFolder::Failure> SocketPath();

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
    static bool HandOver(const std::vector<std::filesystem::path>& absolutePaths, int timeoutMs = 2000);

    /// HandOver, telling how it ended.
    static Delivery Deliver(const std::vector<std::filesystem::path>& absolutePaths, int timeoutMs);

    /// A path as a hand-over may carry it, as the file system's bytes: absolute, no NUL, at most
    /// kMaxPathBytes.
    static bool IsAcceptablePath(QByteArrayView bytes);

    /// Changes how long a connection may take to deliver its request (for tests).
    void SetPeerTimeout(std::chrono::milliseconds timeout) { m_receiver.SetPeerTimeout(timeout); }

    /// The request HandOver sends for @p absolutePaths, or nothing when they may not be sent.
    static std::optional<QByteArray> EncodeRequest(const std::vector<std::filesystem::path>& absolutePaths);

    /// The paths of a complete request, or nothing when it is not one.
    static std::optional<std::vector<std::filesystem::path>> DecodeRequest(const QByteArray& request);

    /// Whether the peer of the connected local socket @p fd runs as this process's user.
    static bool PeerIsCurrentUser(qintptr fd);

signals:
    /// A running program's second start handed over these absolute paths, in its order.
    void FilesReceived(const std::vector<std::filesystem::path>& paths);

private:
    // The lock goes after the receiver: the socket is removed before the next start may take it.
    UniqueFd m_lock; // the channel's lock while this program receives
    ChannelReceiver m_receiver;
    QString m_strError;
};

} // namespace korvel
