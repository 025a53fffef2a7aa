/*
 * Stretches interleaved 16-bit sound in two passes over the same input: every block is first
 * studied, then every block is processed and the finished output collected. Each pass converts a
 * block at a time to float planes in one shared buffer. The result is converted back to
 * interleaved 16-bit and fitted to the length worked out at the start.
 */
#include "media/TimeStretcher.h"

#include <algorithm>
#include <cmath>

#include <rubberband/RubberBandStretcher.h>

namespace korvel::media {

namespace {

constexpr std::size_t kBlock = 4096;

} // namespace

MediaResult<std::vector<std::int16_t>> TimeStretcher::Stretch(std::span<const std::int16_t> samples,
                                                              int channels, int rate, double speed) {
    // Written as a negation so that a NaN speed is refused too.
    if (channels < 1 || rate < 1 || !(speed > 0)) {
        return MediaFailure(MediaError::Internal, "the sound cannot be stretched");
    }
    const auto count = static_cast<std::size_t>(channels);
    // The division drops a trailing part frame: 9 samples in 2 channels count as 4 frames.
    const std::size_t frames = samples.size() / count;
    const auto wanted = static_cast<std::size_t>(std::llround(static_cast<double>(frames) / speed));
    if (frames == 0) {
        return std::vector<std::int16_t>{};
    }
    using RubberBand::RubberBandStretcher;
    // The library takes a time ratio, the inverse of the speed: speed 2 gives 0.5, half as long.
    // The pitch scale stays 1.
    RubberBandStretcher stretcher(static_cast<std::size_t>(rate), count,
                                  RubberBandStretcher::OptionProcessOffline |
                                      RubberBandStretcher::OptionEngineFaster,
                                  1.0 / speed, 1.0);
    stretcher.setExpectedInputDuration(frames);
    stretcher.setMaxProcessSize(kBlock);

    // The stretcher takes and gives planes of floats.
    std::vector<std::vector<float>> in(count, std::vector<float>(kBlock));
    std::vector<float*> inPlanes(count);
    std::vector<std::vector<float>> out(count);
    std::vector<float*> outPlanes(count);
    for (std::size_t c = 0; c < count; ++c) {
        inPlanes[c] = in[c].data();
    }
    const auto fill = [&](std::size_t at, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t c = 0; c < count; ++c) {
                in[c][i] = static_cast<float>(samples[(at + i) * count + c]) / 32768.0f;
            }
        }
    };
    // The study must cover the whole input, its last block flagged as final, before the first
    // process call. With 10000 frames the blocks are 4096, 4096 and 1808.
    for (std::size_t at = 0; at < frames; at += kBlock) {
        const std::size_t n = std::min(kBlock, frames - at);
        fill(at, n);
        stretcher.study(inPlanes.data(), n, at + n == frames);
    }
    std::vector<std::int16_t> result;
    result.reserve(wanted * count);
    // Asks again after each retrieval until nothing is ready; available() turns negative once all
    // output has been taken, which also ends the loop.
    const auto take = [&] {
        for (int available = stretcher.available(); available > 0; available = stretcher.available()) {
            const auto n = static_cast<std::size_t>(available);
            for (std::size_t c = 0; c < count; ++c) {
                out[c].resize(n);
                outPlanes[c] = out[c].data();
            }
            const std::size_t got = stretcher.retrieve(outPlanes.data(), n);
            for (std::size_t i = 0; i < got; ++i) {
                for (std::size_t c = 0; c < count; ++c) {
                    // Stretching can push peaks past full scale, and even 1.0 would become 32768,
                    // one more than 16 bits hold.
                    const float value = std::clamp(out[c][i] * 32768.0f, -32768.0f, 32767.0f);
                    result.push_back(static_cast<std::int16_t>(std::lrint(value)));
                }
            }
        }
    };
    for (std::size_t at = 0; at < frames; at += kBlock) {
        const std::size_t n = std::min(kBlock, frames - at);
        fill(at, n);
        stretcher.process(inPlanes.data(), n, at + n == frames);
        take();
    }
    take();
    // The length the speed gives, however the stretcher rounds.
    result.resize(wanted * count, 0);
    return result;
}

} // namespace korvel::media
