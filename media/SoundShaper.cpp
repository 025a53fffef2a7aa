/*
 * Turns the bytes of a WAV into interleaved 16-bit samples, takes them through one fixed chain of
 * steps and writes them out as a WAV again. The steps hand on a single Samples value, and nothing
 * is kept between calls. Conversion to the chat format comes first, then the cut to the span,
 * whose resulting length the offset and the fades are checked against. A negative offset is taken
 * off before the level is measured or changed, while a positive one becomes silence only after the
 * fades. The first step that fails ends the chain, and its failure is returned in place of a
 * sound.
 */
#include "media/SoundShaper.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "media/AnimationReport.h"
#include "media/AvPointers.h"
#include "media/SoundEdit.h"
#include "media/WavWriter.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace korvel::media {

namespace {

// Interleaved samples: one value per channel makes a frame, and data holds whole frames only.
// Frames() and Seconds() divide by channels and rate, so both must be set above their default of 0
// before either is called; Read refuses values below 1.
struct Samples {
    int rate = 0;
    int channels = 0;
    std::vector<std::int16_t> data;

    std::size_t Frames() const { return data.size() / static_cast<std::size_t>(channels); }
    double Seconds() const { return static_cast<double>(Frames()) / rate; }
};

// Takes the fields at fixed offsets without walking the chunks, so the header must be laid out as
// WavWriter writes it.
MediaResult<Samples> Read(std::span<const std::uint8_t> wav) {
    if (wav.size() < WavWriter::kHeaderBytes) {
        return MediaFailure(MediaError::Internal, "no WAV to edit");
    }
    Samples samples;
    samples.channels = wav[22] | wav[23] << 8;
    // Lowest byte first: 34, 86, 0, 0 gives 34 + 86 * 256 = 22050. A value with the top bit set
    // turns negative in the cast and is refused below.
    samples.rate = static_cast<int>(std::uint32_t{wav[24]} | std::uint32_t{wav[25]} << 8 |
                                    std::uint32_t{wav[26]} << 16 | std::uint32_t{wav[27]} << 24);
    if (samples.channels < 1 || samples.rate < 1) {
        return MediaFailure(MediaError::Internal, "no WAV to edit");
    }
    const std::size_t frameBytes = static_cast<std::size_t>(samples.channels) * 2;
    // The division rounds down, so stray bytes after the last whole frame are dropped.
    const std::size_t frames = (wav.size() - WavWriter::kHeaderBytes) / frameBytes;
    samples.data.resize(frames * static_cast<std::size_t>(samples.channels));
    std::memcpy(samples.data.data(), wav.data() + WavWriter::kHeaderBytes, samples.data.size() * 2);
    return samples;
}

std::vector<std::uint8_t> Write(const Samples& samples) {
    WavWriter writer(static_cast<std::uint32_t>(samples.rate), static_cast<std::uint16_t>(samples.channels));
    writer.Append(samples.data);
    return writer.Finish();
}

// @p samples at @p rate with @p channels (mixed down when fewer), with libswresample.
MediaResult<Samples> Convert(const Samples& samples, int rate, int channels) {
    if (samples.rate == rate && samples.channels == channels) {
        return samples;
    }
    AVChannelLayout in{};
    AVChannelLayout out{};
    av_channel_layout_default(&in, samples.channels);
    av_channel_layout_default(&out, channels);
    SwrContext* raw = nullptr;
    const int rc = swr_alloc_set_opts2(&raw, &out, AV_SAMPLE_FMT_S16, rate, &in, AV_SAMPLE_FMT_S16,
                                       samples.rate, 0, nullptr);
    // Owned before rc is looked at, so the early return frees the context too. The context holds
    // its own copies of the layouts, which is why both can be released here.
    SwrContextPtr swr(raw);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    if (rc < 0 || !swr || swr_init(swr.get()) < 0) {
        return MediaFailure(MediaError::Internal, "the sound cannot be resampled");
    }
    const auto frames = static_cast<int>(samples.Frames());
    const int room = swr_get_out_samples(swr.get(), frames) + 64;
    Samples converted{rate, channels, {}};
    converted.data.resize(static_cast<std::size_t>(room) * static_cast<std::size_t>(channels));
    auto* outData = reinterpret_cast<std::uint8_t*>(converted.data.data());
    const auto* inData = reinterpret_cast<const std::uint8_t*>(samples.data.data());
    const int made = swr_convert(swr.get(), &outData, room, &inData, frames);
    if (made < 0) {
        return MediaFailure(MediaError::Internal, "the sound cannot be resampled");
    }
    // The resampler still holds back its last samples. A call with no input drains them, and they
    // go right behind the frames already made, at 2 bytes a sample.
    std::uint8_t* rest = outData + static_cast<std::size_t>(made) * static_cast<std::size_t>(channels) * 2;
    const int drained = swr_convert(swr.get(), &rest, room - made, nullptr, 0);
    // As long as the source, however the resampler's delay rounds.
    const auto wanted = static_cast<std::size_t>(av_rescale(frames, rate, samples.rate));
    const std::size_t total = static_cast<std::size_t>(made) + static_cast<std::size_t>(std::max(drained, 0));
    // Cut to what was really made, at most the wanted length, then filled up with zeros. One
    // second at 44100 Hz thus becomes exactly 22050 frames at 22050 Hz.
    converted.data.resize(std::min(wanted, total) * static_cast<std::size_t>(channels));
    converted.data.resize(wanted * static_cast<std::size_t>(channels), 0);
    return converted;
}

// Equal-power ramps from silence over the first @p in seconds and to silence over the last
// @p out: the first and last samples are 0, so the cut never clicks.
void Fade(Samples& samples, double in, double out) {
    const std::size_t frames = samples.Frames();
    const auto count = static_cast<std::size_t>(samples.channels);
    const auto ramp = [&](std::size_t length, auto frameAt) {
        // A negative offset may have shortened the sound after its fades were checked, so a ramp
        // can be longer than what is left. A length of 0 skips the loop, and with it the division
        // by length.
        length = std::min(length, frames);
        for (std::size_t i = 0; i < length; ++i) {
            // At 44100 Hz a fade of 0.010 s has 441 steps; step 147 is a third of the way, and
            // sin(30 degrees) gives a gain of 0.5. Where the two ramps overlap, their gains
            // multiply.
            const double gain =
                std::sin(std::numbers::pi / 2 * static_cast<double>(i) / static_cast<double>(length));
            const std::size_t frame = frameAt(i);
            for (std::size_t c = 0; c < count; ++c) {
                std::int16_t& sample = samples.data[frame * count + c];
                sample = static_cast<std::int16_t>(std::lrint(sample * gain));
            }
        }
    };
    ramp(static_cast<std::size_t>(std::llround(in * samples.rate)), [](std::size_t i) { return i; });
    ramp(static_cast<std::size_t>(std::llround(out * samples.rate)),
         [frames](std::size_t i) { return frames - 1 - i; });
}

// A failure of the span named by the option that set it: "start" is the sound's own start when
// the shape gave one.
MediaFailure Named(const MediaFailure& failure, const SoundShape& shape) {
    const std::string& detail = failure.detail();
    // Depends on the failure's text beginning with the value's name: "start ..." becomes
    // "sound-start ...". Other failures pass through unchanged, as do all of them when the shape
    // has no span of its own.
    if (failure.error() == MediaError::EditOutside && shape.OwnSpan() &&
        (detail.starts_with("start ") || detail.starts_with("end "))) {
        return MediaFailure(MediaError::EditOutside, "sound-" + detail);
    }
    return failure;
}

} // namespace

MediaResult<ShapedSound> SoundShaper::Apply(std::span<const std::uint8_t> wav, const SoundSpan& pictures,
                                            const SoundShape& shape) {
    auto read = Read(wav);
    if (!read) {
        return read.failure();
    }
    Samples samples = std::move(*read);
    if (shape.format == SoundFormat::Chat) {
        auto converted = Convert(samples, SoundShape::kChatRate, 1);
        if (!converted) {
            return converted.failure();
        }
        samples = std::move(*converted);
    }
    const SoundSpan span = shape.SpanOf(pictures);
    if (!span.IsNone()) {
        // SoundEdit works on WAV bytes, hence the way through Write and Read.
        auto edited = SoundEdit::Apply(Write(samples), span);
        if (!edited) {
            return Named(edited.failure(), shape);
        }
        auto back = Read(*edited);
        if (!back) {
            return back.failure();
        }
        samples = std::move(*back);
    }
    const double seconds = samples.Seconds();
    // NaN compares false with everything, so only the isfinite test stops it. For a kept sound of
    // 3 s, -2.5 leaves half a second, while -3 would leave nothing and fails.
    if (!std::isfinite(shape.offset) || std::abs(shape.offset) > SoundShape::kMaxOffset ||
        -shape.offset >= seconds) {
        return MediaFailure(MediaError::EditOutside,
                            "sound-offset must be from -" +
                                AnimationReport::Number(std::min(seconds, SoundShape::kMaxOffset)) + " to " +
                                AnimationReport::Number(SoundShape::kMaxOffset) + " s (the kept sound is " +
                                AnimationReport::Number(seconds) + " s long)");
    }
    for (const auto& [name, fade] :
         {std::pair{"fade-in", shape.fadeIn}, std::pair{"fade-out", shape.fadeOut}}) {
        if (!std::isfinite(fade) || fade < 0 || fade > seconds) {
            return MediaFailure(MediaError::EditOutside, std::string(name) +
                                                             " must be from 0 to the kept sound's length, " +
                                                             AnimationReport::Number(seconds) + " s");
        }
    }
    const auto count = static_cast<std::size_t>(samples.channels);
    if (shape.offset < 0) {
        // What would play before the pictures start is left out.
        const auto dropped = static_cast<std::size_t>(std::llround(-shape.offset * samples.rate));
        // Counted in whole frames, then multiplied by the channels, so that the channels stay in
        // step: half a second of stereo at 44100 Hz is 22050 frames, or 44100 values. Rounding
        // could otherwise ask for more frames than there are.
        samples.data.erase(samples.data.begin(),
                           samples.data.begin() +
                               static_cast<std::ptrdiff_t>(std::min(dropped, samples.Frames()) * count));
    }
    ShapedSound shaped;
    if (shape.loudness) {
        auto levelled = SoundLeveller::Level(samples.data, samples.channels, samples.rate, *shape.loudness,
                                             SoundShape::kMaxTruePeak);
        if (!levelled) {
            return levelled.failure();
        }
        samples.data = std::move(levelled->samples);
        shaped.before = levelled->before;
        shaped.after = levelled->after;
        // Set whenever a loudness was asked for, even if the leveller left a silent or very short
        // sound as it was.
        shaped.levelled = true;
    } else {
        auto level = SoundLeveller::Measure(samples.data, samples.channels, samples.rate);
        if (!level) {
            return level.failure();
        }
        shaped.before = shaped.after = *level;
    }
    // Must come before the silence is put in front, or the fade-in would be spent on that silence
    // and the sound itself would start abruptly.
    Fade(samples, shape.fadeIn, shape.fadeOut);
    if (shape.offset > 0) {
        // Half a second at 22050 Hz mono is 11025 zeros.
        const auto silence = static_cast<std::size_t>(std::llround(shape.offset * samples.rate)) * count;
        samples.data.insert(samples.data.begin(), silence, 0);
    }
    shaped.sampleRate = samples.rate;
    shaped.channels = samples.channels;
    shaped.wav = Write(samples);
    return shaped;
}

} // namespace korvel::media
