#include "media/SoundLeveller.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <ebur128.h>
#include <memory>

#include "media/AvPointers.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace korvel::media {

namespace {

struct Ebur128Free {
    void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};
using Ebur128Ptr = std::unique_ptr<ebur128_state, Ebur128Free>;

// Peaks are looked for at this many times the rate, as BS.1770's true peak is.
constexpr int kOversampling = 4;
// The limiter sees a peak this long before it comes and lets go over this long after it.
constexpr double kLookAheadSeconds = 0.005;
constexpr double kReleaseSeconds = 0.040;
// Rounds of gain and limiting at most: limiting lowers the loudness, which the next round makes up.
constexpr int kRounds = 8;
// The most the rounds add to the first gain, in dB: past it the limiter only flattens the sound.
constexpr double kMostMadeUp = 12;
// Close enough to the target not to go another round, in LU.
constexpr double kCloseEnough = 0.2;
// What the limiter keeps under the ceiling, for other meters' own oversampling and the rounding
// to 16 bits.
constexpr double kLimiterMargin = 0.4;

double ToGain(double decibels) {
    return std::pow(10.0, decibels / 20.0);
}

std::optional<double> Finite(double value) {
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

MediaResult<SoundLevel> MeasureFloats(std::span<const float> samples, int channels, int rate) {
    Ebur128Ptr state(ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(rate),
                                  EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK));
    if (!state) {
        return MediaFailure(MediaError::Internal, "the loudness cannot be measured");
    }
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    if (frames > 0 && ebur128_add_frames_float(state.get(), samples.data(), frames) != EBUR128_SUCCESS) {
        return MediaFailure(MediaError::Internal, "the loudness cannot be measured");
    }
    SoundLevel level;
    double loudness = -HUGE_VAL;
    if (ebur128_loudness_global(state.get(), &loudness) == EBUR128_SUCCESS) {
        level.loudness = Finite(loudness);
    }
    double highest = 0;
    for (int c = 0; c < channels; ++c) {
        double peak = 0;
        if (ebur128_true_peak(state.get(), static_cast<unsigned>(c), &peak) == EBUR128_SUCCESS) {
            highest = std::max(highest, peak);
        }
    }
    if (highest > 0) {
        level.truePeak = 20 * std::log10(highest);
    }
    return level;
}

// The highest absolute value near each sample frame of @p samples once oversampled: the peak
// between samples that a true-peak meter sees.
MediaResult<std::vector<float>> PeaksBetweenSamples(std::span<const float> samples, int channels, int rate) {
    const auto count = static_cast<std::size_t>(channels);
    const std::size_t frames = samples.size() / count;
    std::vector<float> peaks(frames, 0.0f);
    for (std::size_t i = 0; i < frames; ++i) {
        for (std::size_t c = 0; c < count; ++c) {
            peaks[i] = std::max(peaks[i], std::abs(samples[i * count + c]));
        }
    }
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels);
    SwrContext* raw = nullptr;
    const int rc = swr_alloc_set_opts2(&raw, &layout, AV_SAMPLE_FMT_FLT, rate * kOversampling, &layout,
                                       AV_SAMPLE_FMT_FLT, rate, 0, nullptr);
    SwrContextPtr swr(raw);
    av_channel_layout_uninit(&layout);
    if (rc < 0 || !swr || swr_init(swr.get()) < 0) {
        return MediaFailure(MediaError::Internal, "the sound's peaks cannot be found");
    }
    // The resampler's delay, in output samples, so that its samples are placed where they are.
    const auto delay = static_cast<std::size_t>(swr_get_delay(swr.get(), std::int64_t{rate} * kOversampling));
    std::vector<float> out;
    std::size_t made = 0;
    const auto place = [&](int got) {
        for (std::size_t k = 0; k < static_cast<std::size_t>(std::max(got, 0)); ++k, ++made) {
            if (made < delay) {
                continue;
            }
            const std::size_t frame = (made - delay) / kOversampling;
            if (frame >= frames) {
                continue;
            }
            for (std::size_t c = 0; c < count; ++c) {
                peaks[frame] = std::max(peaks[frame], std::abs(out[k * count + c]));
            }
        }
    };
    constexpr std::size_t kPiece = 8192;
    for (std::size_t at = 0; at < frames; at += kPiece) {
        const auto n = static_cast<int>(std::min(kPiece, frames - at));
        const int room = swr_get_out_samples(swr.get(), n);
        out.resize(static_cast<std::size_t>(std::max(room, 0)) * count);
        auto* outData = reinterpret_cast<std::uint8_t*>(out.data());
        const auto* inData = reinterpret_cast<const std::uint8_t*>(samples.data() + at * count);
        place(swr_convert(swr.get(), &outData, room, &inData, n));
    }
    const int room = swr_get_out_samples(swr.get(), 0) + 64;
    out.resize(static_cast<std::size_t>(room) * count);
    auto* outData = reinterpret_cast<std::uint8_t*>(out.data());
    place(swr_convert(swr.get(), &outData, room, nullptr, 0));
    return peaks;
}

// A gain for each sample frame that keeps @p peaks times it at most @p ceiling: the lowest gain
// any peak within the look-ahead needs, averaged over the look-ahead (so it never goes above what
// a peak needs while changing smoothly), and let go slowly after it.
std::vector<float> LimiterGains(const std::vector<float>& peaks, float ceiling, int rate) {
    const std::size_t frames = peaks.size();
    const auto reach = std::max<std::size_t>(1, static_cast<std::size_t>(kLookAheadSeconds * rate));
    std::vector<float> needed(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        needed[i] = peaks[i] > ceiling ? ceiling / peaks[i] : 1.0f;
    }
    // The lowest gain needed within reach on either side (a sliding minimum).
    std::vector<float> lowest(frames);
    std::deque<std::size_t> window;
    for (std::size_t i = 0; i < frames + reach; ++i) {
        if (i < frames) {
            while (!window.empty() && needed[window.back()] >= needed[i]) {
                window.pop_back();
            }
            window.push_back(i);
        }
        if (i >= reach) {
            const std::size_t at = i - reach;
            while (window.front() + 2 * reach < i) {
                window.pop_front();
            }
            lowest[at] = needed[window.front()];
        }
    }
    // Averaged over the same reach: every value averaged is the minimum of a window that holds
    // the frame itself, so the average is no higher than the frame needs.
    std::vector<double> sums(frames + 1, 0.0);
    for (std::size_t i = 0; i < frames; ++i) {
        sums[i + 1] = sums[i] + lowest[i];
    }
    std::vector<float> gains(frames);
    const double release = 1.0 / std::max(1.0, kReleaseSeconds * rate);
    double held = 1.0;
    for (std::size_t i = 0; i < frames; ++i) {
        const std::size_t from = i >= reach ? i - reach : 0;
        const std::size_t to = std::min(frames, i + reach + 1);
        const double smooth = (sums[to] - sums[from]) / static_cast<double>(to - from);
        held = std::min(smooth, held + (1.0 - held) * release);
        gains[i] = static_cast<float>(held);
    }
    return gains;
}

std::vector<std::int16_t> ToSamples(std::span<const float> floats) {
    std::vector<std::int16_t> samples(floats.size());
    for (std::size_t i = 0; i < floats.size(); ++i) {
        // The limiter keeps the peaks well under full scale; the bound is only for rounding.
        samples[i] =
            static_cast<std::int16_t>(std::lrint(std::clamp(floats[i] * 32768.0f, -32768.0f, 32767.0f)));
    }
    return samples;
}

std::vector<float> ToFloats(std::span<const std::int16_t> samples) {
    std::vector<float> floats(samples.size());
    std::transform(samples.begin(), samples.end(), floats.begin(),
                   [](std::int16_t s) { return static_cast<float>(s) / 32768.0f; });
    return floats;
}

} // namespace

MediaResult<SoundLevel> SoundLeveller::Measure(std::span<const std::int16_t> samples, int channels,
                                               int rate) {
    if (channels < 1 || rate < 1) {
        return MediaFailure(MediaError::Internal, "the loudness cannot be measured");
    }
    return MeasureFloats(ToFloats(samples), channels, rate);
}

MediaResult<SoundLeveller::Levelled> SoundLeveller::Level(std::span<const std::int16_t> samples, int channels,
                                                          int rate, double target, double ceiling) {
    if (channels < 1 || rate < 1) {
        return MediaFailure(MediaError::Internal, "the loudness cannot be measured");
    }
    const std::vector<float> source = ToFloats(samples);
    auto before = MeasureFloats(source, channels, rate);
    if (!before) {
        return before.failure();
    }
    Levelled result{{samples.begin(), samples.end()}, *before, *before};
    if (!before->loudness) {
        return result; // silence, or too short to say how loud it is: left as it is
    }
    auto peaks = PeaksBetweenSamples(source, channels, rate);
    if (!peaks) {
        return peaks.failure();
    }
    const auto count = static_cast<std::size_t>(channels);
    double gain = target - *before->loudness;
    double limit = ceiling - kLimiterMargin;
    std::vector<float> levelled(source.size());
    for (int round = 0; round < kRounds; ++round) {
        const auto linear = static_cast<float>(ToGain(gain));
        const auto highest = static_cast<float>(ToGain(limit));
        std::vector<float> raised(peaks->size());
        std::transform(peaks->begin(), peaks->end(), raised.begin(),
                       [linear](float p) { return p * linear; });
        const std::vector<float> gains = LimiterGains(raised, highest, rate);
        for (std::size_t i = 0; i < gains.size(); ++i) {
            for (std::size_t c = 0; c < count; ++c) {
                levelled[i * count + c] = source[i * count + c] * linear * gains[i];
            }
        }
        result.samples = ToSamples(levelled);
        auto after = Measure(result.samples, channels, rate);
        if (!after) {
            return after.failure();
        }
        result.after = *after;
        if (after->truePeak && *after->truePeak > ceiling) {
            // Peaks the limiter's own look missed: keep further under.
            limit -= *after->truePeak - ceiling + 0.1;
            continue;
        }
        if (!after->loudness || *after->loudness > target - kCloseEnough) {
            break;
        }
        // The limiter took loudness away; ask for that much more.
        gain = std::min(gain + (target - *after->loudness), target - *before->loudness + kMostMadeUp);
    }
    if (result.after.truePeak && *result.after.truePeak > ceiling) {
        // Never over the ceiling: the last resort is the same gain less for the whole sound.
        const auto less = static_cast<float>(ToGain(ceiling - kLimiterMargin - *result.after.truePeak));
        std::transform(levelled.begin(), levelled.end(), levelled.begin(),
                       [less](float v) { return v * less; });
        result.samples = ToSamples(levelled);
        auto after = Measure(result.samples, channels, rate);
        if (!after) {
            return after.failure();
        }
        result.after = *after;
    }
    return result;
}

} // namespace korvel::media
