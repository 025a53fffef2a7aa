#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "media/ClipEdit.h"
#include "media/MediaResult.h"

namespace korvel::media {

/// The part of a clip's edit that its sound follows: the span, the speed and the direction, so
/// that the sound stays with the pictures.
struct SoundSpan {
    double start = 0;          ///< seconds into the sound
    std::optional<double> end; ///< none: to the sound's end
    double speed = 1;          ///< resampled: the pitch changes with the speed
    bool reverse = false;
    bool boomerang = false;

    /// The sound's part of @p edit; a span without an end ends @p maxSeconds after its start,
    /// as the pictures do.
    static SoundSpan Of(const ClipEdit& edit, double maxSeconds);
    bool IsNone() const { return start == 0 && !end && speed == 1 && !reverse && !boomerang; }
};

/// Cuts, speeds up or slows down and turns round the samples of a 16-bit PCM WAV as a SoundSpan
/// says. Speed is a resampling with libswresample (played faster, the sound is higher); a
/// boomerang plays the span forwards, then backwards without its last sample twice.
class SoundEdit {
public:
    /// @p wav edited (a WAV as WavWriter writes it). Fails with MediaError::EditOutside when
    /// the span lies outside the sound or is empty, or the speed is out of range.
    static MediaResult<std::vector<std::uint8_t>> Apply(const std::vector<std::uint8_t>& wav,
                                                        const SoundSpan& span);
};

} // namespace korvel::media
