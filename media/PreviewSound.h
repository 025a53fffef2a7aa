#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "media/ClipPreview.h"
#include "media/MediaSource.h"

namespace korvel::media {

/// The sound of a clip as its preview shows and plays it: decoded by FFmpeg and resampled by
/// libswresample from a time on (the sound is sought, not decoded from its start), laid against
/// the pictures' clock, so that a gap or a late start in the sound is silence where it belongs.
class PreviewSound {
public:
    /// A sound track's own rate and channels.
    struct Track {
        int rate = 0;
        int channels = 0;
    };
    /// @p source's sound track, when it has one FFmpeg opens.
    static std::optional<Track> Find(const MediaSource& source);
    /// The loudest sample in each of @p columns equal parts of @p seconds from @p origin (the
    /// first picture's start, in the stream's time), 0 to 1.
    static MediaResult<std::vector<float>> Peaks(const MediaSource& source, double origin, double seconds,
                                                 int columns, const std::atomic<bool>* cancel);
    /// The sound of @p span (times from @p origin) as a 16-bit stereo PCM WAV at kRate, its speed
    /// and direction applied.
    static MediaResult<std::vector<std::uint8_t>> Wav(const MediaSource& source, double origin,
                                                      const SoundSpan& span);

    static constexpr int kRate = 48000;

    /// Gets interleaved 16-bit samples in order, the first at the time asked for.
    using Sink = std::function<void(std::span<const std::int16_t> samples)>;
    /// Decodes the sound from stream time @p from to @p to into @p sink at @p rate with
    /// @p channels: exactly (to - from) x rate frames, silence where the sound has none.
    static MediaStatus Decode(const MediaSource& source, double from, double to, int rate, int channels,
                              const std::atomic<bool>* cancel, const Sink& sink);
};

} // namespace korvel::media
