#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <sys/stat.h>

namespace korvel {

/// Which file is on disk at a path, and which version of it: the device and inode say which
/// file, the size and the modification time (to the nanosecond) which contents. A document
/// remembers the identity of what it read so that a save can tell whether another program has
/// changed or replaced the file since.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;

    static FileIdentity FromStat(const struct stat& st);
    /// The identity of the file open as @p fd, or nothing if fstat fails.
    static std::optional<FileIdentity> OfOpenFile(int fd);
    /// The identity of the file at @p path (links followed), or nothing if there is none.
    static std::optional<FileIdentity> OfPath(const std::filesystem::path& path);
};

} // namespace korvel
