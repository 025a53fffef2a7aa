#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/IoStatus.h"

namespace korvel {

/// The system calls the writer makes that can fail after the temporary file exists. Tests swap
/// them for failing ones: CI runs as root, so permissions cannot be used to provoke errors.
struct FileWriteOps {
    ssize_t (*write)(int fd, const void* data, std::size_t size) = ::write;
    int (*fsync)(int fd) = ::fsync;
    int (*rename)(const char* from, const char* to) = ::rename;
};

/// Replaces the file at @p target with the concatenation of @p pieces, so that the target holds
/// either its old bytes or all the new ones, never a mix or nothing:
/// the bytes go to a new temporary file in the target's folder, which is flushed to disk, given
/// the old file's permissions (or the umask's defaults for a new file) and renamed over the target.
/// A symbolic link is followed and its target replaced. A target that exists but is not a regular
/// file is refused. On failure the temporary file is removed and the old file is untouched.
IoStatus WriteFileAtomically(const std::filesystem::path& target,
                             std::span<const std::span<const std::uint8_t>> pieces,
                             const FileWriteOps& ops = {});

/// The same for one block of bytes.
IoStatus WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                             const FileWriteOps& ops = {});

} // namespace korvel
