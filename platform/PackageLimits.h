#pragma once

#include <cstdint>

namespace korvel {

/// The largest blocks the package readers allocate. A length field can claim up to 4 GiB and a
/// sparse file has that many bytes without using the disk, so the readers refuse a block above
/// its limit before allocating it. The defaults are far above anything a gesture needs; the
/// program reads its own from its settings.
struct PackageLimits {
    static constexpr std::uint64_t kDefaultImageBytes = std::uint64_t{64} << 20;
    static constexpr std::uint64_t kDefaultMediaBytes = std::uint64_t{1} << 30;

    std::uint64_t imageBytes = kDefaultImageBytes; ///< a button image or an emoticon's image
    std::uint64_t mediaBytes = kDefaultMediaBytes; ///< an animation or a sound

    friend bool operator==(const PackageLimits&, const PackageLimits&) = default;
};

} // namespace korvel
