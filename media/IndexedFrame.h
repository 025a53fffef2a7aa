#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "media/RgbaImage.h"

namespace korvel::media {

/// One frame after quantising: the picture it was made from (alpha cut to fully opaque or fully
/// transparent), a palette of at most 255 colours and one palette index per pixel. Transparent
/// pixels carry kTransparent instead of an index.
struct IndexedFrame {
    static constexpr std::uint8_t kTransparent = 255;

    RgbaImage source;
    std::vector<std::array<std::uint8_t, 3>> palette;
    std::vector<std::uint8_t> indices;
};

} // namespace korvel::media
