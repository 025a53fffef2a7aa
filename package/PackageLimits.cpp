/*
 * Maps a block field to its limit and words the refusal when a size is above it; a size equal to
 * the limit still passes.
 */
#include "package/PackageLimits.h"

#include <limits>

namespace korvel {

std::uint64_t PackageLimits::Of(PackageField block) const {
    switch (block) {
    case PackageField::Button:
    case PackageField::Image:
        return imageBytes;
    case PackageField::Animation:
    case PackageField::Sound:
        return mediaBytes;
    // Length fields and texts have no limit here, so Check passes them whatever their size.
    default:
        return std::numeric_limits<std::uint64_t>::max();
    }
}

Status<std::string> PackageLimits::Check(PackageField block, std::uint64_t size) const {
    const std::uint64_t limit = Of(block);
    if (size <= limit) {
        return {};
    }
    return "the " + std::string(PackageFieldName(block)) + " is " + ByteCountText(size) + ", more than the " +
           ByteCountText(limit) + " a package may hold there";
}

} // namespace korvel
