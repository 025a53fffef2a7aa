#include "media/PreviewSound.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "media/AvField.h"
#include "media/AvInput.h"
#include "media/AvPointers.h"
#include "media/SoundEdit.h"
#include "media/WavWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswresample/swresample.h>
}

namespace korvel::media {

namespace {

// The peaks are found at a low rate: a column is many milliseconds wide.
constexpr int kPeakRate = 8000;
// A gap or overlap in the sound's timestamps larger than this is laid where the timestamps say;
// smaller ones are the resampler's and the codec's rounding, and samples follow on.
constexpr double kRealignSeconds = 0.1;

// Lays converted samples on the clock: from `from`, exactly `total` frames.
class SampleLayer {
public:
    SampleLayer(int rate, int channels, std::int64_t total, const PreviewSound::Sink& sink)
        : m_nRate(rate), m_nChannels(channels), m_nTotal(total), m_sink(sink) {}

    bool Full() const { return m_nWritten >= m_nTotal; }

    // @p frames frames that start at @p at frames from the beginning (when known).
    void Put(std::span<const std::int16_t> samples, std::optional<std::int64_t> at) {
        std::int64_t frames = static_cast<std::int64_t>(samples.size()) / m_nChannels;
        if (at && (!m_bStarted || std::llabs(*at - m_nWritten) > std::llround(kRealignSeconds * m_nRate))) {
            if (*at > m_nWritten) {
                Silence(std::min(*at, m_nTotal) - m_nWritten);
            } else if (*at < m_nWritten) {
                const std::int64_t drop = std::min(frames, m_nWritten - *at);
                samples = samples.subspan(static_cast<std::size_t>(drop * m_nChannels));
                frames -= drop;
            }
        }
        m_bStarted = true;
        const std::int64_t kept = std::min(frames, m_nTotal - m_nWritten);
        if (kept > 0) {
            m_sink(samples.first(static_cast<std::size_t>(kept * m_nChannels)));
            m_nWritten += kept;
        }
    }
    void Finish() { Silence(m_nTotal - m_nWritten); }

private:
    void Silence(std::int64_t frames) {
        if (frames <= 0) {
            return;
        }
        const std::vector<std::int16_t> zeros(static_cast<std::size_t>(frames * m_nChannels), 0);
        m_sink(zeros);
        m_nWritten += frames;
    }

    int m_nRate;
    int m_nChannels;
    std::int64_t m_nTotal;
    const PreviewSound::Sink& m_sink;
    std::int64_t m_nWritten = 0;
    bool m_bStarted = false;
};

} // namespace

bool PreviewSound::Has(const MediaSource& source) {
    auto input = AvInput::Open(source);
    return input && (*input)->FindStream(AVMEDIA_TYPE_AUDIO) >= 0 &&
           avcodec_find_decoder(AvField::CodecId(
               *(*input)->context()->streams[(*input)->FindStream(AVMEDIA_TYPE_AUDIO)]->codecpar));
}

MediaStatus PreviewSound::Decode(const MediaSource& source, double from, double to, int rate, int channels,
                                 const std::atomic<bool>* cancel, const Sink& sink) {
    auto input = AvInput::Open(source, cancel);
    if (!input) {
        return input.failure();
    }
    AVFormatContext* context = (*input)->context();
    const int index = (*input)->FindStream(AVMEDIA_TYPE_AUDIO);
    if (index < 0) {
        return MediaFailure(MediaError::NoSound);
    }
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        context->streams[i]->discard = static_cast<int>(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    AVStream* stream = context->streams[index];
    const AVCodec* codec = avcodec_find_decoder(AvField::CodecId(*stream->codecpar));
    if (!codec) {
        return MediaFailure(MediaError::UnsupportedCodec);
    }
    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    FramePtr frame(av_frame_alloc());
    PacketPtr packet(av_packet_alloc());
    if (!decoder || !frame || !packet) {
        return MediaFailure(MediaError::Internal, "out of memory");
    }
    if (int rc = avcodec_parameters_to_context(decoder.get(), stream->codecpar); rc < 0) {
        return MediaFailure(MediaError::DecodeFailed, AvInput::ErrorText(rc));
    }
    decoder->pkt_timebase = stream->time_base;
    if (int rc = avcodec_open2(decoder.get(), codec, nullptr); rc < 0) {
        return MediaFailure(MediaError::UnsupportedCodec, AvInput::ErrorText(rc));
    }
    const double timeBase = av_q2d(stream->time_base);
    if (from > 0 && timeBase > 0) {
        // A failed seek decodes from the start; the samples before `from` are dropped.
        av_seek_frame(context, index, static_cast<std::int64_t>(std::floor(from / timeBase)),
                      AVSEEK_FLAG_BACKWARD);
    }

    const std::int64_t total = std::max<std::int64_t>(0, std::llround((to - from) * rate));
    SampleLayer layer(rate, channels, total, sink);
    SwrContextPtr swr;
    int inRate = 0;
    int inFormat = -1;
    int inChannels = 0;
    std::vector<std::int16_t> buffer;
    bool flushing = false;

    const auto consume = [&](const AVFrame& got) -> MediaStatus {
        const auto format = AvField::SampleFormat(got.format);
        if (!format || got.sample_rate <= 0 || got.ch_layout.nb_channels <= 0 || got.nb_samples <= 0) {
            return {};
        }
        if (!swr || got.sample_rate != inRate || got.format != inFormat ||
            got.ch_layout.nb_channels != inChannels) {
            AVChannelLayout inLayout{};
            if (AvField::UnnamedChannels(got.ch_layout) ||
                av_channel_layout_copy(&inLayout, &got.ch_layout) < 0) {
                av_channel_layout_default(&inLayout, got.ch_layout.nb_channels);
            }
            AVChannelLayout outLayout{};
            av_channel_layout_default(&outLayout, channels);
            SwrContext* made = nullptr;
            int rc = swr_alloc_set_opts2(&made, &outLayout, AV_SAMPLE_FMT_S16, rate, &inLayout, *format,
                                         got.sample_rate, 0, nullptr);
            swr.reset(made);
            if (rc >= 0) {
                rc = swr_init(made);
            }
            av_channel_layout_uninit(&inLayout);
            av_channel_layout_uninit(&outLayout);
            if (rc < 0) {
                swr.reset();
                return MediaFailure(MediaError::UnsupportedCodec, AvInput::ErrorText(rc));
            }
            inRate = got.sample_rate;
            inFormat = got.format;
            inChannels = got.ch_layout.nb_channels;
        }
        const int room = swr_get_out_samples(swr.get(), got.nb_samples);
        if (room <= 0) {
            return {};
        }
        buffer.resize(static_cast<std::size_t>(room) * static_cast<std::size_t>(channels));
        auto* out = reinterpret_cast<std::uint8_t*>(buffer.data());
        const int made = swr_convert(swr.get(), &out, room,
                                     const_cast<const std::uint8_t**>(got.extended_data), got.nb_samples);
        if (made <= 0) {
            return {};
        }
        std::optional<std::int64_t> at;
        if (got.best_effort_timestamp != AV_NOPTS_VALUE) {
            at = std::llround((double(got.best_effort_timestamp) * timeBase - from) * rate);
        }
        layer.Put(std::span(buffer).first(static_cast<std::size_t>(made) * channels), at);
        return {};
    };

    while (!layer.Full()) {
        if (cancel && cancel->load()) {
            return MediaFailure(MediaError::Cancelled);
        }
        const int rc = avcodec_receive_frame(decoder.get(), frame.get());
        if (rc == 0) {
            if (MediaStatus status = consume(*frame); !status) {
                return status;
            }
            continue;
        }
        if (rc == AVERROR_EOF || (rc == AVERROR(EAGAIN) && flushing)) {
            break;
        }
        if (rc != AVERROR(EAGAIN)) {
            continue; // a damaged frame is skipped; the layer fills its time with silence
        }
        if (av_read_frame(context, packet.get()) < 0) {
            flushing = true;
            avcodec_send_packet(decoder.get(), nullptr);
            continue;
        }
        if (packet->stream_index == index) {
            avcodec_send_packet(decoder.get(), packet.get());
        }
        av_packet_unref(packet.get());
    }
    layer.Finish();
    return {};
}

MediaResult<std::vector<float>> PreviewSound::Peaks(const MediaSource& source, double origin, double seconds,
                                                    int columns, const std::atomic<bool>* cancel) {
    if (columns <= 0 || !(seconds > 0)) {
        return std::vector<float>{};
    }
    std::vector<float> peaks(static_cast<std::size_t>(columns), 0.0F);
    const double framesPerColumn = seconds * kPeakRate / columns;
    std::int64_t position = 0;
    const Sink sink = [&](std::span<const std::int16_t> samples) {
        for (const std::int16_t sample : samples) {
            const auto column = std::min<std::size_t>(
                static_cast<std::size_t>(double(position++) / framesPerColumn), peaks.size() - 1);
            peaks[column] = std::max(peaks[column], std::abs(float(sample)) / 32768.0F);
        }
    };
    if (MediaStatus status = Decode(source, origin, origin + seconds, kPeakRate, 1, cancel, sink); !status) {
        return status.failure();
    }
    return peaks;
}

MediaResult<std::vector<std::uint8_t>> PreviewSound::Wav(const MediaSource& source, double origin,
                                                         const SoundSpan& span) {
    const double end = std::min(span.end.value_or(span.start + ClipPreview::kMaxSoundSeconds),
                                span.start + ClipPreview::kMaxSoundSeconds);
    std::vector<std::int16_t> samples;
    const Sink sink = [&](std::span<const std::int16_t> got) {
        samples.insert(samples.end(), got.begin(), got.end());
    };
    if (MediaStatus status = Decode(source, origin + span.start, origin + end, kRate, 2, nullptr, sink);
        !status) {
        return status.failure();
    }
    WavWriter writer(kRate, 2);
    writer.Append(samples);
    std::vector<std::uint8_t> wav = writer.Finish();
    // Speed and direction as the conversion gives them to the stored sound.
    SoundSpan turn;
    turn.speed = std::clamp(span.speed, ClipEdit::kMinSpeed, ClipEdit::kMaxSpeed);
    turn.reverse = span.reverse;
    turn.boomerang = span.boomerang;
    if (samples.empty() || turn.IsNone()) {
        return wav;
    }
    return SoundEdit::Apply(wav, turn);
}

} // namespace korvel::media
