#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include <QString>

#include "platform/InstanceChannel.h"

namespace korvel {

/// Settles, for one start of the program, whether it hands its files to the program that already
/// runs or becomes that program itself, however many starts race.
///
/// The channel's lock decides: the start that takes it receives; every other start with files
/// hands them to the holder, waiting while the holder is still starting and trying again when
/// the holder is busy or ending (then the lock goes to the next start). A holder that was killed
/// leaves the lock free, so its socket never stops the next start from receiving.
class InstanceStart {
public:
    enum class Role {
        HandedOver, ///< the running program took the files; this start ends
        Receiving,  ///< this start is the program and receives later starts' files
        Alone,      ///< this start runs as a program of its own, without the channel
    };

    struct Outcome {
        Role role = Role::Alone;
        std::unique_ptr<InstanceChannel> channel; ///< listening, when the role is Receiving
        QString problem;                          ///< when Alone because the channel failed: why, in one line
    };

    /// How long a start waits for a running program that does not take its files.
    static constexpr std::chrono::milliseconds kDefaultPatience{15000};

    /// Settles the role of a start with @p absolutePaths on its command line (none: the start
    /// only receives, or runs alone when another program holds the channel). Blocks; needs no
    /// event loop.
    static Outcome Settle(const std::vector<std::filesystem::path>& absolutePaths,
                          std::chrono::milliseconds patience = kDefaultPatience);
};

} // namespace korvel
