#pragma once

#include <optional>

#include "media/ClipEdit.h"

namespace korvel::media {

/// The part of a clip's edit that its sound follows: the span, the speed and the direction, so
/// that the sound stays with the pictures.
struct SoundSpan {
    double start = 0;          ///< seconds into the sound
    std::optional<double> end; ///< none: to the sound's end
    double speed = 1;
    bool reverse = false;
    bool boomerang = false;
    /// How long, in playing time, the pictures a boomerang turns at show: its pictures come back
    /// without them (FrameTimeline::PictureSeconds), and the sound's way back leaves out as much
    /// at each end, so that it ends with the pictures.
    double turnSeconds = 0;
    /// A speed other than 1 is a time-stretch that keeps the pitch; otherwise a resampling, and
    /// the pitch changes with the speed.
    bool keepPitch = false;

    /// The sound's part of @p edit; a span without an end ends @p maxSeconds after its start,
    /// as the pictures do.
    static SoundSpan Of(const ClipEdit& edit, double maxSeconds);
    bool IsNone() const { return start == 0 && !end && speed == 1 && !reverse && !boomerang; }
};

} // namespace korvel::media
