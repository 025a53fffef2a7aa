#pragma once

#include "media/IndexedFrame.h"
#include "media/MediaResult.h"

namespace korvel::media {

/// Picks one frame's palette and maps its pixels to it with libimagequant. Each call stands
/// alone, so frames are quantised on as many threads as there are.
class FrameQuantiser {
public:
    struct Settings {
        int colours = 255;   ///< at most 255: the GIF's colour table keeps one entry for transparency
        int speed = 5;       ///< libimagequant's speed, 1 (best) to 10 (fastest)
        float dither = 0.5f; ///< Floyd-Steinberg strength, 0 to 1
    };

    /// Pixels under half opacity become transparent, the rest opaque.
    static void CutAlpha(RgbaImage& image);

    /// Whether two pictures of one size (alpha cut) look the same once quantised: the same pixels
    /// opaque, no channel of any pixel more than a clip's coding noise apart, and the pictures on
    /// average closer still. A frame that looks the same as the one before it is merged into it.
    static bool LooksTheSame(const RgbaImage& a, const RgbaImage& b);

    /// Quantises @p image (its alpha already cut) into @p out, which takes the image over.
    static MediaStatus Quantise(RgbaImage image, const Settings& settings, IndexedFrame& out);
};

} // namespace korvel::media
