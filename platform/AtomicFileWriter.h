#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <sys/types.h>
#include <unistd.h>

#include "platform/ByteSource.h"
#include "platform/FileIdentity.h"
#include "platform/IoStatus.h"

namespace korvel {

/// openat(2) with its mode always passed, in a form that can stand in FileWriteOps.
int SystemOpenAt(int dirfd, const char* path, int flags, mode_t mode);

/// The system calls the writer makes that tests swap for failing ones: CI runs as root, so
/// permissions alone cannot provoke every error.
struct FileWriteOps {
    ssize_t (*write)(int fd, const void* data, std::size_t size) = ::write;
    int (*fsync)(int fd) = ::fsync;
    int (*rename)(const char* from, const char* to) = ::rename;
    /// Every open the writer makes: the target (through its links), its folder, the temporary.
    int (*openat)(int dirfd, const char* path, int flags, mode_t mode) = SystemOpenAt;
};

/// What a document knows about the file it read, for a save that must not overwrite someone
/// else's changes, and what it should remember after the save.
struct SaveIdentity {
    /// When set, the save writes nothing and returns IoFailure::ChangedOnDisk() if the target is
    /// no longer this file at the moment before it would be replaced. A target that has been
    /// removed meanwhile is no conflict: there is nothing on disk to lose.
    std::optional<FileIdentity> expected;
    /// Set by a successful save to the identity of the file it left: the next save's expectation.
    std::optional<FileIdentity> saved;
};

/// Replaces the file at @p target with the concatenation of @p pieces, so that the target holds
/// either its old bytes or all the new ones, never a mix or nothing.
///
/// The target is first opened for writing through its symbolic links, so the kernel applies its
/// rules (permissions, links planted in sticky folders, read-only file systems) and a refusal is
/// returned with the kernel's reason. The bytes then go to an unnamed temporary file in the
/// folder of the file that open reached, which is flushed to disk, given the old file's mode,
/// owner and group (or the umask's defaults for a new file), named and renamed over it, so a
/// crash at any moment leaves no partial file behind. Where the file system has no unnamed
/// temporaries a named one is used, and stale ones of ours in the folder are removed by later
/// saves. A target that exists but is not a regular file is refused. On failure the old file is
/// untouched.
///
/// A file without write permission is refused ("Permission denied") as `cp` refuses it. Root is
/// the exception, again as with `cp`: the kernel lets root write any file, so a read-only file
/// saved by root is replaced and keeps its read-only mode. A link that leads to no file yet
/// makes the kernel create the file where the link leads, as a shell's `>` would.
///
/// One exception to the above: when replacing would change the file's identity (it has more than
/// one hard link, its owner or group cannot be given to a new file, or the folder does not let
/// us create the temporary), the new bytes are written into the old file in place. That keeps
/// the links and the ownership but is not atomic: a crash or an I/O error in the middle leaves
/// the file incomplete. The trade-off is taken because the alternatives are worse: splitting a
/// link or giving a shared file to whoever saved it changes what other people see, and refusing
/// would leave a file its user may write unsavable. All the new bytes are in memory before the
/// first old one is overwritten, and the space is reserved first where the file system can, so
/// a full disk or quota is found before anything is lost.
IoStatus WriteFileAtomically(const std::filesystem::path& target,
                             std::span<const std::span<const std::uint8_t>> pieces,
                             const FileWriteOps& ops = {});

/// The same for one block of bytes.
IoStatus WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                             const FileWriteOps& ops = {});

/// The largest piece of a ByteSource held at once by the write below.
inline constexpr std::size_t kCopyPieceBytes = std::size_t{1} << 20;

/// The same for the bytes @p source has left, read a piece of at most kCopyPieceBytes at a time
/// as they are written, so that a file of any size is copied with little memory. (In the
/// exception above, a source that fails to read leaves the file incomplete too.)
IoStatus WriteFileAtomically(const std::filesystem::path& target, ByteSource& source,
                             const FileWriteOps& ops = {});

/// The same, refusing to replace a file that is no longer @p identity's expected one, and
/// recording the saved file's identity there on success.
IoStatus WriteFileAtomically(const std::filesystem::path& target,
                             std::span<const std::span<const std::uint8_t>> pieces, SaveIdentity& identity,
                             const FileWriteOps& ops = {});

} // namespace korvel
