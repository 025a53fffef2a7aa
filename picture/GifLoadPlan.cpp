#include "picture/GifLoadPlan.h"

#include <algorithm>
#include <cstdint>

#include "picture/AnimatedPicture.h"
#include "picture/PictureDecoder.h"

namespace korvel {

GifLoadKind PlanGifLoad(GifStream& stream, std::size_t dataBytes, const GifFrameFound& onFrame) {
    const std::int64_t canvasPixels = std::int64_t{stream.ScreenWidth()} * stream.ScreenHeight();
    if (canvasPixels > kMaxPicturePixels) {
        return GifLoadKind::Refused;
    }
    // The canvas and every frame count against what the data can hold; a single frame is shown
    // as a still, which the frame bounds do not concern.
    const std::int64_t allowed = std::max(CAnimatedPicture::kMinDecodedPixels,
                                          std::int64_t(dataBytes) * CAnimatedPicture::kMaxPixelsPerByte);
    std::int64_t decodedPixels = canvasPixels;
    std::int64_t frameBytes = 0;
    bool framesWithinBounds = true;
    int count = 0;
    GifFrameInfo info;
    while (const auto frame = stream.LocateFrame(info)) {
        const std::int64_t pixels = std::int64_t{info.width} * info.height;
        decodedPixels += pixels;
        frameBytes += pixels * 4 + CAnimatedPicture::kFrameOverheadBytes;
        framesWithinBounds =
            framesWithinBounds && frameBytes <= CAnimatedPicture::kMaxFrameBytes && decodedPixels <= allowed;
        ++count;
        if (count > CAnimatedPicture::kMaxFrames || (!framesWithinBounds && count > 1)) {
            return GifLoadKind::Refused; // whatever follows is refused too
        }
        onFrame(*frame, info);
        info = GifFrameInfo{};
    }
    if (count == 0 || (count == 1 && 2 * canvasPixels > allowed)) {
        return GifLoadKind::Refused;
    }
    if (count == 1) {
        return GifLoadKind::Still;
    }
    return GifLoadKind::Animation; // a frame beyond the bounds has ended the walk above
}

} // namespace korvel
