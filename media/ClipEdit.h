#pragma once

#include <functional>
#include <optional>

#include "media/RgbaImage.h"

namespace korvel::media {

/// A box in a clip's upright picture, in its own pixels.
struct CropBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const CropBox&) const = default;
};

/// A width-to-height proportion (16:9), for a crop centred in the picture.
struct Aspect {
    int across = 1;
    int down = 1;

    bool operator==(const Aspect&) const = default;
};

/// Draws what lies over every stored picture (a caption) for a stored size: a picture of
/// exactly that size, transparent where the clip shows through. It is asked again whenever the
/// stored size changes (the byte budget may make it smaller), so its text is drawn sharp at the
/// size it is stored at, before the colours are chosen.
using OverlayPainter = std::function<RgbaImage(int width, int height)>;

/// How a clip is cut and shaped before it becomes a GIF: the span kept, the part of the picture,
/// the playing speed and direction, and what is drawn over it. A default edit is no edit: the
/// clip's first AnimationOptions::maxSeconds, as it is.
///
/// The span is in the source's own time; speed, reverse and boomerang apply to the span.
struct ClipEdit {
    double start = 0;             ///< seconds into the source where the span begins
    std::optional<double> end;    ///< seconds into the source where it ends; none: start + maxSeconds
    std::optional<CropBox> crop;  ///< the part of the picture kept; beats aspect
    std::optional<Aspect> aspect; ///< the largest box of this proportion, centred
    double speed = 1;             ///< 0.25 to 4 times the source's speed
    bool reverse = false;         ///< the span played backwards
    bool boomerang = false;       ///< forwards, then backwards without its turning pictures twice
    OverlayPainter overlay;       ///< drawn over every picture at the stored size, when set

    static constexpr double kMinSpeed = 0.25;
    static constexpr double kMaxSpeed = 4;

    /// True when the edit changes nothing: the span from the start, whole pictures, at speed 1.
    bool IsNone() const {
        return start == 0 && !end && !crop && !aspect && speed == 1 && !reverse && !boomerang && !overlay;
    }
};

} // namespace korvel::media
