#pragma once

#include <QString>

#include "platform/Result.h"

namespace korvel {

/// Where the channel between the program's starts keeps its socket: a folder only this user can
/// enter. That is `$XDG_RUNTIME_DIR`, else a folder `zandro-korvel-<host>` of ours in the user's
/// cache folder (`$XDG_CACHE_HOME`, else `~/.cache`), never a folder other users share.
class ChannelFolder {
public:
    /// Why no folder safe for the channel's socket can be had.
    struct Failure {
        QString reason;
    };

    /// The absolute path of the channel's socket, or why no folder safe for it can be had. May
    /// create the fallback folder.
    static Result<QString, Failure> SocketPath();
};

} // namespace korvel
