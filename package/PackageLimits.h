#pragma once

#include <cstdint>
#include <string>

#include "package/PackageReadError.h"
#include "platform/Result.h"

namespace korvel {

/// The largest blocks a package may hold. A length field can claim up to 4 GiB and a sparse file
/// has that many bytes without using the disk, so the readers refuse a block above its limit
/// before allocating it; the writers refuse to write one, so that every package written opens
/// again. The defaults are far above anything a gesture needs; the program and the tool read
/// their own from the settings.
struct PackageLimits {
    static constexpr std::uint64_t kDefaultImageBytes = std::uint64_t{64} << 20;
    static constexpr std::uint64_t kDefaultMediaBytes = std::uint64_t{1} << 30;

    std::uint64_t imageBytes = kDefaultImageBytes; ///< a button image or an emoticon's image
    std::uint64_t mediaBytes = kDefaultMediaBytes; ///< an animation or a sound

    /// The most bytes @p block (Button, Animation, Sound or Image) may hold.
    std::uint64_t Of(PackageField block) const;
    /// Whether a @p block of @p size bytes fits; when it does not, why it cannot be written ("the
    /// sound is 2147483692 bytes, more than the 1073741824 bytes a package may hold there").
    Status<std::string> Check(PackageField block, std::uint64_t size) const;

    friend bool operator==(const PackageLimits&, const PackageLimits&) = default;
};

} // namespace korvel
