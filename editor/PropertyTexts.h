#pragma once

#include <cstdint>
#include <string>

namespace korvel {

/// The five texts of the properties dialog. Button image and tag line in bytes; animation,
/// sound and total in whole thousands of bytes ("KB", divided by 1000, remainder dropped). The
/// total is the four exact lengths summed, then divided once. Lengths are unsigned and summed
/// in 64 bits, so large gestures never show negative or wrapped sizes.
struct PropertyTexts {
    std::string buttonSize;
    std::string animationSize;
    std::string soundSize;
    std::string tagLineSize;
    std::string totalSize;

    static PropertyTexts Format(std::uint32_t button, std::uint32_t animation, std::uint32_t sound,
                                std::uint32_t tagLine);
};

} // namespace korvel
