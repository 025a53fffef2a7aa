#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include <QObject>
#include <QString>

#include "platform/UniqueFd.h"

class QSocketNotifier;

namespace korvel {

/// The running program's end of the channel: it listens on the socket, takes each connection's
/// one request and confirms it, then passes the paths on. It lives on the window thread and
/// never blocks.
///
/// It checks each peer's user id, so another user's process is turned away even if it reached
/// the socket. It answers only a request it takes; anything else (another user, a request that
/// is not exactly one, a peer that stalls) is closed without a reply.
class ChannelReceiver : public QObject {
    Q_OBJECT

public:
    /// How long a connection may take to deliver its request.
    static constexpr std::chrono::milliseconds kDefaultPeerTimeout{5000};

    explicit ChannelReceiver(QObject* parent = nullptr);
    ~ChannelReceiver() override;

    /// Starts receiving on a new socket at @p path; on failure @p problem says why.
    bool Listen(const QString& path, QString& problem);

    /// Whether Listen succeeded and the receiver has not stopped.
    bool IsListening() const;

    /// Stops listening and removes the socket; connections still open stay.
    void StopListening();

    /// Stops listening and cuts off the connections still open, unanswered.
    void Close();

    /// The paths of a complete request, or nothing when it is not one.
    static std::optional<std::vector<std::filesystem::path>> Paths(std::span<const std::uint8_t> request);

    /// Changes how long a connection may take to deliver its request.
    void SetPeerTimeout(std::chrono::milliseconds timeout) { m_peerTimeout = timeout; }

signals:
    /// A request brought these paths, with the bytes it carried, in its order.
    void FilesReceived(const std::vector<std::filesystem::path>& paths);

private:
    struct Connection;

    void AcceptConnections();
    void ReadRequest(Connection& connection);
    void EndConnection(Connection& connection);

    UniqueFd m_listener;                          // the listening socket while receiving
    QSocketNotifier* m_pListenNotifier = nullptr; // wakes AcceptConnections
    QString m_strSocketPath;                      // removed when receiving stops
    std::chrono::milliseconds m_peerTimeout = kDefaultPeerTimeout;
    int m_nOpenConnections = 0; // connections that have not ended yet, deleted or not
};

} // namespace korvel
