#pragma once

#include <cstdint>
#include <vector>

#include "media/MediaResult.h"
#include "media/SoundSpan.h"

namespace korvel::media {

/// Cuts, speeds up or slows down and turns round the samples of a 16-bit PCM WAV as a SoundSpan
/// says. Speed is a resampling with libswresample (played faster, the sound is higher), or a
/// time-stretch keeping the pitch (TimeStretcher) when the span says so; a boomerang plays the
/// span forwards, then backwards without its last sample twice, crossing over where it leaves
/// the turn out so that it does not click.
class SoundEdit {
public:
    /// @p wav edited (a WAV as WavWriter writes it). Fails with MediaError::EditOutside when
    /// the span lies outside the sound or is empty, or the speed is out of range.
    static MediaResult<std::vector<std::uint8_t>> Apply(const std::vector<std::uint8_t>& wav,
                                                        const SoundSpan& span);
};

} // namespace korvel::media
