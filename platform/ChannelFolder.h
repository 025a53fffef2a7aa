#pragma once

#include <QString>

namespace korvel {

/// Where the channel between the program's starts keeps its socket: a folder only this user can
/// enter. That is `$XDG_RUNTIME_DIR`, else a folder `zandro-korvel-<host>` of ours in the user's
/// cache folder (`$XDG_CACHE_HOME`, else `~/.cache`), never a folder other users share.
class ChannelFolder {
public:
    /// The absolute path of the channel's socket, or empty when no folder safe for it can be had;
    /// @p problem, when given, then says why. May create the fallback folder.
    static QString SocketPath(QString* problem = nullptr);
};

} // namespace korvel
