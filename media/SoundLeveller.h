#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "media/MediaResult.h"

namespace korvel::media {

/// A sound's level as ITU-R BS.1770 / EBU R128 measure it (libebur128).
struct SoundLevel {
    /// Integrated loudness in LUFS; none when the sound is silent or too short to measure
    /// (under 400 ms).
    std::optional<double> loudness;
    /// The highest true peak of any channel in dBTP; none for silence.
    std::optional<double> truePeak;
};

/// Evens a sound out to a loudness: one gain for the whole sound, and where that would take the
/// true peak over the ceiling, a true-peak limiter (a look-ahead gain envelope on peaks found
/// at four times the rate with libswresample) instead of clipping. Silence, and a sound too short
/// to measure, get no gain.
class SoundLeveller {
public:
    /// The level of @p samples (interleaved 16-bit, @p channels at @p rate).
    static MediaResult<SoundLevel> Measure(std::span<const std::int16_t> samples, int channels, int rate);

    struct Levelled {
        std::vector<std::int16_t> samples;
        SoundLevel before;
        SoundLevel after;
    };
    /// @p samples brought to @p target LUFS, the true peak at most @p ceiling dBTP.
    static MediaResult<Levelled> Level(std::span<const std::int16_t> samples, int channels, int rate,
                                       double target, double ceiling);
};

} // namespace korvel::media
