/*
 * Decodes a stretch of a clip's sound to 16-bit samples at a chosen rate and channel count, and
 * builds waveform peaks or a WAV from them. Both results go through Decode, which opens the
 * stream, seeks, then runs a loop that pulls frames from the decoder, resamples them and hands
 * them to a layer that places them on the output clock. The layer counts the frames written, cuts
 * at the requested total and pads with silence, so a successful run hands over exactly that many.
 * Opening must precede seeking, and seeking must precede decoding.
 */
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

    // The count never passes the total, because Put cuts its last block and Silence is asked for
    // no more than what remains. Run stops decoding as soon as this is true.
    bool Full() const { return m_nWritten >= m_nTotal; }

    // @p frames frames that start at @p at frames from the beginning (when known).
    void Put(std::span<const std::int16_t> samples, std::optional<std::int64_t> at) {
        std::int64_t frames = static_cast<std::int64_t>(samples.size()) / m_nChannels;
        if (at && (!m_bStarted || std::llabs(*at - m_nWritten) > std::llround(kRealignSeconds * m_nRate))) {
            if (*at > m_nWritten) {
                // A block that starts beyond the end gets silence only up to the total, after
                // which nothing of it is kept.
                Silence(std::min(*at, m_nTotal) - m_nWritten);
            } else if (*at < m_nWritten) {
                // The part that overlaps what is already written is cut from the block's front. If
                // the first block has 1024 frames and starts at -300, it loses 300 and the other
                // 724 go out from position 0.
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
    // Silence goes through the same sink and the same counter as sound, so consumers can tell time
    // by counting frames. Zero or negative lengths are ignored, which lets Finish run on a full
    // layer.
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
    // Held by reference, so the sink must outlive the layer.
    const PreviewSound::Sink& m_sink;
    std::int64_t m_nWritten = 0;
    bool m_bStarted = false;
};

} // namespace

// Looks only at the stream's parameters and whether a decoder exists for them; the decoder is not
// opened, so Decode can still fail on a track found here. An unreadable source, no sound stream
// and an unknown codec all give an empty result.
std::optional<PreviewSound::Track> PreviewSound::Find(const MediaSource& source) {
    auto input = AvInput::Open(source);
    if (!input) {
        return std::nullopt;
    }
    const int stream = (*input)->FindStream(AVMEDIA_TYPE_AUDIO);
    if (stream < 0) {
        return std::nullopt;
    }
    const AVCodecParameters& parameters = *(*input)->context()->streams[stream]->codecpar;
    if (avcodec_find_decoder(AvField::CodecId(parameters)) == nullptr) {
        return std::nullopt;
    }
    return Track{parameters.sample_rate, parameters.ch_layout.nb_channels};
}

namespace {

// One sound stream decoded from a time on and resampled to one rate and channel count, in the
// steps FFmpeg's decoding takes: open the decoder, seek, read packets, receive frames, flush.
class SoundStream {
public:
    SoundStream(int rate, int channels, const std::atomic<bool>* cancel)
        : m_nRate(rate), m_nChannels(channels), m_pCancel(cancel) {}

    // Opens @p source's sound stream and its decoder.
    MediaStatus Open(const MediaSource& source);
    // Moves to the packet at or before @p from; a failed seek decodes from the start, and the
    // samples before @p from are dropped by the layer.
    void SeekTo(double from);
    // Decodes until @p layer is full or the stream ends.
    MediaStatus Run(double from, SampleLayer& layer);

private:
    // Resamples one decoded frame into @p layer, its samples placed by its timestamp.
    MediaStatus Take(const AVFrame& got, double from, SampleLayer& layer);
    // A resampler for frames like @p got; the one made before while they stay alike.
    MediaStatus Resampler(const AVFrame& got);

    int m_nRate;
    int m_nChannels;
    const std::atomic<bool>* m_pCancel;
    std::unique_ptr<AvInput> m_input;
    int m_nIndex = -1;
    double m_dTimeBase = 0;
    CodecContextPtr m_decoder;
    FramePtr m_frame;
    PacketPtr m_packet;
    SwrContextPtr m_swr;
    // The input shape m_swr was made for. Resampler compares each frame with it and builds a new
    // one when the rate, format or channel count changes mid-stream.
    int m_nInRate = 0;
    int m_nInFormat = -1;
    int m_nInChannels = 0;
    // Reused from frame to frame. The layer and the sink see only a view of it, valid until the
    // next frame is taken, so a sink that keeps samples must copy them.
    std::vector<std::int16_t> m_buffer;
};

MediaStatus SoundStream::Open(const MediaSource& source) {
    auto input = AvInput::Open(source, m_pCancel);
    if (!input) {
        return input.failure();
    }
    m_input = std::move(*input);
    AVFormatContext* context = m_input->context();
    m_nIndex = m_input->FindStream(AVMEDIA_TYPE_AUDIO);
    if (m_nIndex < 0) {
        return MediaFailure(MediaError::NoSound);
    }
    // The demuxer may then drop packets of the pictures and other streams instead of returning
    // them. Run still checks each packet's stream, since discarding is only a request.
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        context->streams[i]->discard = static_cast<int>(i) == m_nIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    AVStream* stream = context->streams[m_nIndex];
    const AVCodec* codec = avcodec_find_decoder(AvField::CodecId(*stream->codecpar));
    if (!codec) {
        return MediaFailure(MediaError::UnsupportedCodec);
    }
    m_decoder.reset(avcodec_alloc_context3(codec));
    m_frame.reset(av_frame_alloc());
    m_packet.reset(av_packet_alloc());
    if (!m_decoder || !m_frame || !m_packet) {
        return MediaFailure(MediaError::Internal, "out of memory");
    }
    if (int rc = avcodec_parameters_to_context(m_decoder.get(), stream->codecpar); rc < 0) {
        return MediaFailure(MediaError::DecodeFailed, AvInput::ErrorText(rc));
    }
    // The decoder needs the unit of packet times to correct a frame's timestamp when it trims
    // samples from the frame's start, and those timestamps decide where the sound is laid.
    m_decoder->pkt_timebase = stream->time_base;
    if (int rc = avcodec_open2(m_decoder.get(), codec, nullptr); rc < 0) {
        return MediaFailure(MediaError::UnsupportedCodec, AvInput::ErrorText(rc));
    }
    m_dTimeBase = av_q2d(stream->time_base);
    return {};
}

// Must run after Open and before Run: the decoder has been given no packet yet, so it holds
// nothing that would need flushing after the jump. The time is converted to stream units and
// rounded down, so 2.5 s with a time base of 1/48000 seeks to 120000.
void SoundStream::SeekTo(double from) {
    if (from > 0 && m_dTimeBase > 0) {
        av_seek_frame(m_input->context(), m_nIndex, static_cast<std::int64_t>(std::floor(from / m_dTimeBase)),
                      AVSEEK_FLAG_BACKWARD);
    }
}

MediaStatus SoundStream::Resampler(const AVFrame& got) {
    if (m_swr && got.sample_rate == m_nInRate && got.format == m_nInFormat &&
        got.ch_layout.nb_channels == m_nInChannels) {
        return {};
    }
    AVChannelLayout inLayout{};
    // A layout that cannot be used as it stands is replaced by FFmpeg's default for its channel
    // count, so two channels are taken as stereo.
    if (AvField::UnnamedChannels(got.ch_layout) || av_channel_layout_copy(&inLayout, &got.ch_layout) < 0) {
        av_channel_layout_default(&inLayout, got.ch_layout.nb_channels);
    }
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, m_nChannels);
    SwrContext* made = nullptr;
    int rc = swr_alloc_set_opts2(&made, &outLayout, AV_SAMPLE_FMT_S16, m_nRate, &inLayout,
                                 static_cast<AVSampleFormat>(got.format), got.sample_rate, 0, nullptr);
    // Ownership is taken before the result is checked, so the context is freed on every path out.
    m_swr.reset(made);
    if (rc >= 0) {
        rc = swr_init(made);
    }
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (rc < 0) {
        // The test at the top looks at m_swr first, so clearing it keeps a context that failed to
        // initialise from being reused.
        m_swr.reset();
        return MediaFailure(MediaError::UnsupportedCodec, AvInput::ErrorText(rc));
    }
    m_nInRate = got.sample_rate;
    m_nInFormat = got.format;
    m_nInChannels = got.ch_layout.nb_channels;
    return {};
}

MediaStatus SoundStream::Take(const AVFrame& got, double from, SampleLayer& layer) {
    // A frame without a usable format, rate, channel count or samples is passed over as a success,
    // so that one bad frame does not end the whole decode.
    if (!AvField::SampleFormat(got.format) || got.sample_rate <= 0 || got.ch_layout.nb_channels <= 0 ||
        got.nb_samples <= 0) {
        return {};
    }
    if (MediaStatus status = Resampler(got); !status) {
        return status;
    }
    // An upper bound that also counts samples the resampler still holds from earlier frames, so
    // the output can be larger than this frame alone would give.
    const int room = swr_get_out_samples(m_swr.get(), got.nb_samples);
    if (room <= 0) {
        return {};
    }
    m_buffer.resize(static_cast<std::size_t>(room) * static_cast<std::size_t>(m_nChannels));
    auto* out = reinterpret_cast<std::uint8_t*>(m_buffer.data());
    const int made = swr_convert(m_swr.get(), &out, room, const_cast<const std::uint8_t**>(got.extended_data),
                                 got.nb_samples);
    // Zero is normal here: the resampler may keep a short frame's samples until more input
    // arrives.
    if (made <= 0) {
        return {};
    }
    std::optional<std::int64_t> at;
    if (got.best_effort_timestamp != AV_NOPTS_VALUE) {
        // Turns the timestamp into output frames counted from the requested time. Timestamp 96000
        // at 1/48000 is 2.0 s; with a start of 1.5 s and a rate of 8000 it lands at frame 4000.
        // Sound before the start gets a negative position, and a frame without a timestamp follows
        // on from the last one.
        at = std::llround((double(got.best_effort_timestamp) * m_dTimeBase - from) * m_nRate);
    }
    layer.Put(
        std::span(m_buffer).first(static_cast<std::size_t>(made) * static_cast<std::size_t>(m_nChannels)),
        at);
    return {};
}

MediaStatus SoundStream::Run(double from, SampleLayer& layer) {
    bool flushing = false;
    while (!layer.Full()) {
        if (m_pCancel && m_pCancel->load()) {
            return MediaFailure(MediaError::Cancelled);
        }
        // Frames are drained before another packet is read: a packet is sent only after the
        // decoder has answered EAGAIN, which is when it is ready to accept one.
        const int rc = avcodec_receive_frame(m_decoder.get(), m_frame.get());
        if (rc == 0) {
            if (MediaStatus status = Take(*m_frame, from, layer); !status) {
                return status;
            }
            continue;
        }
        // After the flush no more packets will come, so a decoder still asking for input counts as
        // finished too; otherwise the loop would go on reading at the end.
        if (rc == AVERROR_EOF || (rc == AVERROR(EAGAIN) && flushing)) {
            break;
        }
        if (rc != AVERROR(EAGAIN)) {
            continue; // a damaged frame is skipped; the layer fills its time with silence
        }
        if (av_read_frame(m_input->context(), m_packet.get()) < 0) {
            // Any read failure counts as the end of the stream. The null packet makes the decoder
            // give out the frames it still holds, which the next passes collect.
            flushing = true;
            avcodec_send_packet(m_decoder.get(), nullptr);
            continue;
        }
        if (m_packet->stream_index == m_nIndex) {
            avcodec_send_packet(m_decoder.get(), m_packet.get());
        }
        av_packet_unref(m_packet.get());
    }
    return {};
}

} // namespace

MediaStatus PreviewSound::Decode(const MediaSource& source, double from, double to, int rate, int channels,
                                 const std::atomic<bool>* cancel, const Sink& sink) {
    SoundStream stream(rate, channels, cancel);
    if (MediaStatus status = stream.Open(source); !status) {
        return status;
    }
    stream.SeekTo(from);
    // A range that ends before it starts becomes zero frames; the layer is then full at once and
    // the sink is never called.
    const std::int64_t total = std::max<std::int64_t>(0, std::llround((to - from) * rate));
    SampleLayer layer(rate, channels, total, sink);
    if (MediaStatus status = stream.Run(from, layer); !status) {
        return status;
    }
    // Reached only when Run succeeds. After a cancel or an error the sink may have received part
    // of the sound, without the padding, so callers discard what they gathered.
    layer.Finish();
    return {};
}

MediaResult<std::vector<float>> PreviewSound::Peaks(const MediaSource& source, double origin, double seconds,
                                                    int columns, const std::atomic<bool>* cancel) {
    // Written as a negation so that a NaN length is turned away along with zero and negative ones.
    if (columns <= 0 || !(seconds > 0)) {
        return std::vector<float>{};
    }
    std::vector<float> peaks(static_cast<std::size_t>(columns), 0.0F);
    // For 2 s in 100 columns this is 2 x 8000 / 100 = 160, so frame 0 falls in column 0 and frame
    // 15999 in column 99.
    const double framesPerColumn = seconds * kPeakRate / columns;
    std::int64_t position = 0;
    const Sink sink = [&](std::span<const std::int16_t> samples) {
        for (const std::int16_t sample : samples) {
            // The sink is called many times, so the position runs on across calls; with one
            // channel, a sample is a frame. The limit keeps floating-point rounding from reaching
            // past the last column.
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
    // The limit counts seconds of the source, before the speed is applied, and also stands in for
    // a missing end.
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
    // Clamped because SoundEdit::Apply refuses a speed outside these limits. Start and end are not
    // copied: Decode has already cut the sound, and setting them would cut it a second time.
    turn.speed = std::clamp(span.speed, ClipEdit::kMinSpeed, ClipEdit::kMaxSpeed);
    turn.reverse = span.reverse;
    turn.boomerang = span.boomerang;
    turn.turnSeconds = span.turnSeconds;
    turn.keepPitch = span.keepPitch;
    // Apply refuses a WAV without frames, as no start lies before its end, so an empty one is
    // returned as it is.
    if (samples.empty() || turn.IsNone()) {
        return wav;
    }
    return SoundEdit::Apply(wav, turn);
}

} // namespace korvel::media
