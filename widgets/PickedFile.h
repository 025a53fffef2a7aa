#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

namespace korvel {

/// Why a picked file did not become a part: a sentence that names the file and, when there is
/// one, the reason ("No such file or directory"). The windows show the sentence with the reason
/// as its details; the tool prints them on one line.
struct PickProblem {
    enum class Kind {
        Unreadable, ///< the file could not be read; nothing was done with it
        Refused,    ///< it was read, but it cannot be the part it was picked for
    };
    Kind kind = Kind::Unreadable;
    std::string message; ///< one sentence ending in a full stop
    std::string reason;  ///< empty when the sentence says it all

    /// The problem as one line of the tool's error output: the sentence, or the sentence with its
    /// reason after a colon in place of the full stop ("The file x.wav could not be read: ...").
    std::string Line() const;
};

/// A file the user picked (in a file dialog, by a drop, on the tool's command line), read whole
/// the one way every picker reads: a regular file under 4 GiB (a part's length is 32-bit).
struct PickedFile {
    std::filesystem::path path;
    std::vector<std::uint8_t> bytes;
    Status<PickProblem> status; ///< a failure when the file did not become the part

    explicit operator bool() const { return status.ok(); }

    /// Reads @p path; a file that cannot be read gives "The file PATH could not be read." and why.
    static PickedFile Read(const std::filesystem::path& path);
    /// Refuses this file after reading it: the problem becomes "The file PATH " followed by
    /// @p what, and the bytes are dropped.
    void Refuse(std::string_view what);
};

} // namespace korvel
