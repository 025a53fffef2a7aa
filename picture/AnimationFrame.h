#pragma once

#include <cstdint>

#include <QImage>

#include "picture/GifFormat.h"

namespace korvel {

/// One frame of an animated GIF: its decoded picture (at the frame's own size), where it lies on
/// the logical screen, how long it stays and what becomes of its area afterwards.
struct AnimationFrame {
    QImage picture;
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    std::uint32_t delay = 0; ///< hundredths of a second; GifFrameInfo::kNoControlExtension without one
    GifDisposal disposal = GifDisposal::Unspecified;
};

} // namespace korvel
