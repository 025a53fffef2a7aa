#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "media/MediaResult.h"

namespace korvel::media {

/// Plays a sound faster or slower keeping its pitch, with the Rubber Band library's offline
/// stretcher: the whole sound is studied first, so that its transients stay sharp.
class TimeStretcher {
public:
    /// @p samples (interleaved 16-bit, @p channels at @p rate) played @p speed times as fast:
    /// exactly round(frames / speed) frames long.
    static MediaResult<std::vector<std::int16_t>> Stretch(std::span<const std::int16_t> samples, int channels,
                                                          int rate, double speed);
};

} // namespace korvel::media
