#pragma once

#include <cstdint>
#include <span>

#include "picture/Himetric.h"
#include "platform/ThreadPool.h"

namespace korvel {

/// The logical resolution a still picture is sized for, as a window on the screen has it.
struct PictureResolution {
    int dpiX = kPictureDpi;
    int dpiY = kPictureDpi;
};

/// Whether the animation control (CAnimatedPicture::LoadFromMemory) would load @p data, answered
/// without a control, so that any thread may ask: the same GIF walk and bounds (frame count,
/// decoded pixels per byte, frame memory, canvas size), the frames decoded on @p pool until one
/// decodes, and for anything else the picture decoded and sized at @p resolution as the control
/// sizes it. Nothing is kept and no canvas is made.
bool AnimationLoads(std::span<const std::uint8_t> data, PictureResolution resolution = {},
                    ThreadPool& pool = ThreadPool::Shared());

} // namespace korvel
