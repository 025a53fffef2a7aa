/*
 * Edits a 16-bit PCM WAV held in memory: cuts it to a span, changes its speed, reverses it, and
 * can append a way back so that it loops like a boomerang. The steps run in that order on one
 * buffer of interleaved samples, so everything after the speed change counts time in the sped-up
 * sound. Speed goes either through the resampler, which shifts the pitch, or through TimeStretcher
 * when the pitch is to be kept. Channel count and rate are read from the input's header and
 * carried over to the output.
 */
#include "media/SoundEdit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "media/AnimationReport.h"
#include "media/AvPointers.h"
#include "media/TimeStretcher.h"
#include "media/WavWriter.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace korvel::media {

namespace {

// How long a boomerang's turn crosses over at most, in seconds.
constexpr double kTurnBlendSeconds = 0.010;

// Reads a little-endian number; the caller must have checked that four bytes exist at the offset.
std::uint32_t Read32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

// @p samples (interleaved, @p channels) played @p speed times as fast at the same rate.
MediaResult<std::vector<std::int16_t>> Resample(const std::vector<std::int16_t>& samples, int channels,
                                                int rate, double speed) {
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels);
    SwrContext* raw = nullptr;
    // The samples are declared to have a rate speed times higher than they do, and converting them
    // back to the real rate shortens them. At 48000 and speed 2 the input is called 96000, so half
    // as many frames come out and the pitch rises an octave.
    const int inRate = static_cast<int>(std::lround(rate * speed));
    int rc = swr_alloc_set_opts2(&raw, &layout, AV_SAMPLE_FMT_S16, rate, &layout, AV_SAMPLE_FMT_S16, inRate,
                                 0, nullptr);
    SwrContextPtr swr(raw);
    av_channel_layout_uninit(&layout);
    if (rc < 0 || !swr || swr_init(swr.get()) < 0) {
        return MediaFailure(MediaError::Internal, "the sound cannot be resampled");
    }
    const int frames = static_cast<int>(samples.size() / std::size_t(channels));
    const int room = swr_get_out_samples(swr.get(), frames) + 64;
    std::vector<std::int16_t> out(std::size_t(room) * std::size_t(channels));
    auto* outData = reinterpret_cast<std::uint8_t*>(out.data());
    const auto* inData = reinterpret_cast<const std::uint8_t*>(samples.data());
    const int made = swr_convert(swr.get(), &outData, room, &inData, frames);
    if (made < 0) {
        return MediaFailure(MediaError::Internal, "the sound cannot be resampled");
    }
    // Output continues right after the frames already made, at two bytes a sample. The call
    // without input drains what the resampler's filter still holds; without it the end of the
    // sound would be lost.
    std::uint8_t* rest = outData + std::size_t(made) * std::size_t(channels) * 2;
    const int drained = swr_convert(swr.get(), &rest, room - made, nullptr, 0);
    const int total = made + std::max(drained, 0);
    // The length the speed gives, however the resampler's delay rounds.
    const int wanted = std::min(total, static_cast<int>(std::lround(frames / speed)));
    out.resize(std::size_t(wanted) * std::size_t(channels));
    return out;
}

} // namespace

MediaResult<std::vector<std::uint8_t>> SoundEdit::Apply(const std::vector<std::uint8_t>& wav,
                                                        const SoundSpan& span) {
    if (wav.size() < WavWriter::kHeaderBytes) {
        return MediaFailure(MediaError::Internal, "no WAV to edit");
    }
    // Header fields are read at fixed offsets and samples are taken from kHeaderBytes on, with no
    // search for chunks, so the input must have the header layout WavWriter produces.
    const auto channels = static_cast<std::uint16_t>(wav[22] | wav[23] << 8);
    const std::uint32_t rate = Read32(wav, 24);
    if (channels == 0 || rate == 0) {
        return MediaFailure(MediaError::Internal, "no WAV to edit");
    }
    // The finite check is needed for NaN, which would pass both comparisons.
    if (!std::isfinite(span.speed) || span.speed < ClipEdit::kMinSpeed || span.speed > ClipEdit::kMaxSpeed) {
        return MediaFailure(MediaError::EditOutside,
                            "speed must be from " + AnimationReport::Number(ClipEdit::kMinSpeed) + " to " +
                                AnimationReport::Number(ClipEdit::kMaxSpeed));
    }
    const std::size_t frameBytes = std::size_t{channels} * 2;
    const std::size_t frames = (wav.size() - WavWriter::kHeaderBytes) / frameBytes;
    const double seconds = double(frames) / rate;
    // A sound with no frames lasts 0 s, so every start is refused and the code below has at least
    // one frame to work on.
    if (!std::isfinite(span.start) || span.start < 0 || span.start >= seconds) {
        return MediaFailure(MediaError::EditOutside,
                            "start must be at least 0 and before the sound's end (the sound is " +
                                AnimationReport::Number(seconds) + " s long)");
    }
    if (span.end && !(*span.end > span.start)) {
        return MediaFailure(MediaError::EditOutside,
                            "end must be after the start (" + AnimationReport::Number(span.start) + " s)");
    }
    const auto first = static_cast<std::size_t>(std::llround(span.start * rate));
    const std::size_t last =
        span.end ? std::min(frames, static_cast<std::size_t>(std::llround(*span.end * rate))) : frames;
    // Times that differ can still round to the same frame: at 48000, a start of 0.5 s and an end
    // of 0.500005 s both give frame 24000.
    if (last <= first) {
        return MediaFailure(MediaError::EditOutside,
                            "end must be after the start (" + AnimationReport::Number(span.start) + " s)");
    }
    std::vector<std::int16_t> samples((last - first) * channels);
    std::memcpy(samples.data(), wav.data() + WavWriter::kHeaderBytes + first * frameBytes,
                samples.size() * 2);
    if (span.speed != 1 && !samples.empty()) {
        auto resampled = span.keepPitch
                             ? TimeStretcher::Stretch(samples, channels, static_cast<int>(rate), span.speed)
                             : Resample(samples, channels, static_cast<int>(rate), span.speed);
        if (!resampled) {
            return resampled.failure();
        }
        samples = std::move(*resampled);
    }
    // Sample frames turned round, channels kept in order.
    const auto reversed = [channels](std::vector<std::int16_t> forward) {
        // Whole frames trade places from the outside in, so L1 R1 L2 R2 becomes L2 R2 L1 R1; with
        // an odd count the middle frame stays put.
        const std::size_t n = forward.size() / channels;
        for (std::size_t i = 0; i < n / 2; ++i) {
            std::swap_ranges(forward.begin() + static_cast<std::ptrdiff_t>(i * channels),
                             forward.begin() + static_cast<std::ptrdiff_t>((i + 1) * channels),
                             forward.begin() + static_cast<std::ptrdiff_t>((n - 1 - i) * channels));
        }
        return forward;
    };
    if (span.reverse) {
        samples = reversed(std::move(samples));
    }
    WavWriter writer(rate, channels);
    if (!span.boomerang) {
        writer.Append(samples);
        return writer.Finish();
    }
    // Back again without what the pictures it turns at and the loop starts with showed (at
    // least a sample frame each), as the pictures come back without them.
    const std::size_t kept = samples.size() / channels;
    const auto turn = std::max<std::size_t>(
        1, static_cast<std::size_t>(std::llround(std::max(0.0, span.turnSeconds) * rate)));
    // With this few frames nothing would remain for the way back, and the unsigned length kept - 2
    // * turn below would wrap, so only the way there is written.
    if (kept <= 2 * turn) {
        writer.Append(samples);
        return writer.Finish();
    }
    // Copied before the crossover changes the end of samples, so the way back plays unmixed sound.
    const std::vector<std::int16_t> back = reversed(samples);
    // Leaving the turn out makes the way back begin elsewhere than the way there ends, which
    // clicks: the end of the way there crosses over to what comes just before the way back.
    const std::size_t blend =
        std::min<std::size_t>(turn - 1, static_cast<std::size_t>(kTurnBlendSeconds * rate));
    for (std::size_t k = 0; k < blend; ++k) {
        // With a blend of 3 the weights are 1/4, 1/2 and 3/4. For 10 frames and a turn of 4,
        // frames 7, 8 and 9 are mixed with 8, 7 and 6, and the way back then goes on with frame 5.
        const double weight = static_cast<double>(k + 1) / static_cast<double>(blend + 1);
        const std::size_t there = (kept - blend + k) * channels;
        const std::size_t before = (turn - blend + k) * channels;
        for (std::size_t c = 0; c < channels; ++c) {
            const double mixed = samples[there + c] * (1 - weight) + back[before + c] * weight;
            samples[there + c] = static_cast<std::int16_t>(std::lrint(mixed));
        }
    }
    writer.Append(samples);
    // Drops turn frames at each end of the way back. With 10 frames and a turn of 2, frames 0 to 9
    // are followed by 7 down to 2, and the loop starts again at 0.
    writer.Append(std::span(back).subspan(turn * channels, (kept - 2 * turn) * channels));
    return writer.Finish();
}

} // namespace korvel::media
