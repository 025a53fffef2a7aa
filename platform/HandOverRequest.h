#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

/// The bytes a second start sends to the running program, and the running program's answer.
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
/// A path travels as the file system's bytes, so a name that is not UTF-8 arrives intact; the
/// format interprets nothing in it.
class HandOverRequest {
public:
    /// The most a request may take in all, header included.
    static constexpr std::size_t kMaxRequestBytes = 1024 * 1024;
    /// The longest path a request may carry, in bytes (the system's PATH_MAX).
    static constexpr std::size_t kMaxPathBytes = 4096;
    /// The header's size: magic, version and payload size.
    static constexpr std::size_t kHeaderBytes = 9;

    /// A path as a request may carry it: absolute, no NUL, at most kMaxPathBytes.
    static bool IsAcceptablePath(std::string_view bytes);

    /// The request for @p paths (the file system's bytes), or nothing when the list is empty,
    /// holds a path that may not be sent, or exceeds kMaxRequestBytes.
    static std::optional<std::vector<std::uint8_t>> Encode(std::span<const std::string> paths);

    /// The paths of a complete request, or nothing when it is not exactly one.
    static std::optional<std::vector<std::string>> Decode(std::span<const std::uint8_t> request);

    /// The payload size the header at the start of @p header announces, or nothing when the
    /// header is not ours or announces more than a request may hold. @p header holds at least
    /// kHeaderBytes bytes.
    static std::optional<std::size_t> PayloadSize(std::span<const std::uint8_t> header);

    /// The reply that confirms that the paths were taken.
    static std::span<const std::uint8_t> Reply();
};

} // namespace korvel
