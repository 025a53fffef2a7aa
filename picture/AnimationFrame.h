#pragma once

#include <QImage>

#include <cstdint>

namespace korvel {

/// One frame of an animated GIF: its decoded picture (at the frame's own size), where it lies on
/// the logical screen, how long it stays and what becomes of its area afterwards.
struct AnimationFrame {
    QImage picture;
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    std::uint32_t delay = 0;    ///< hundredths of a second; all ones without a control extension
    std::uint32_t disposal = 0; ///< 0 to 7
};

} // namespace korvel
