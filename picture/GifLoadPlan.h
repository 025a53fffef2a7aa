#pragma once

#include <cstddef>
#include <functional>

#include "picture/GifStream.h"

namespace korvel {

/// How the animation control takes a GIF: refused, drawn once as a still at the logical
/// screen's size (a GIF of one frame), or its frames decoded as an animation.
enum class GifLoadKind {
    Refused,
    Still,
    Animation,
};

/// Told each frame the walk keeps, in order, as it is found.
using GifFrameFound = std::function<void(const GifFrameSpan& frame, const GifFrameInfo& info)>;

/// Walks @p stream's frames once from where it stands (after the header), without copying any,
/// and decides how a load of @p dataBytes of GIF data goes within CAnimatedPicture's bounds on
/// what a load decodes: the frame count (kMaxFrames), the decoded frame memory (kMaxFrameBytes),
/// the pixels the data can hold (kMaxPixelsPerByte, kMinDecodedPixels; a few bytes can claim a
/// screen of gigabytes) and the canvas (kMaxPicturePixels). The walk stops once the answer is
/// settled; @p onFrame sees every frame it keeps, all of them for an Animation.
GifLoadKind PlanGifLoad(GifStream& stream, std::size_t dataBytes, const GifFrameFound& onFrame);

} // namespace korvel
