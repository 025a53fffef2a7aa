#include "media/AudioImporter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>

#include "media/AvInput.h"
#include "media/WavFormat.h"
#include "media/WavWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace korvel::media {

namespace {

// Bounds on what a stream may claim, far beyond any real sound: FFmpeg's resampler takes at
// most 64 channels, and no sound is worth keeping at more than 768 kHz.
constexpr int kMaxChannels = 64;
constexpr int kMaxRate = 768000;
// So many packets in a row that fail to decode mean the stream is garbage, not a glitch.
constexpr int kMaxFailuresInARow = 64;
// A stated length is trusted to this much: encoders round the last packet's duration.
constexpr double kLengthSlackSeconds = 0.05;
constexpr double kLengthSlackRatio = 0.02;

struct CodecContextFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct SwrFree {
    void operator()(SwrContext* swr) const { swr_free(&swr); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFree>;

std::string FormatSeconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

/// The layout of @p frame, or the default one for its channel count when the decoder gives
/// channels without naming them.
AVChannelLayout FrameLayout(const AVFrame& frame) {
    AVChannelLayout layout{};
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_copy(&layout, &frame.ch_layout) < 0) {
        av_channel_layout_default(&layout, frame.ch_layout.nb_channels);
    }
    return layout;
}

/// One conversion: the decoded sound goes through the resampler into the WAV writer a frame at
/// a time, so only the WAV itself grows with the sound's length.
class Conversion {
public:
    Conversion(const AudioImportOptions& options, AudioReport& report) : m_options(options), m_report(report) {}

    /// Converts @p frame; sets @p full when the sound has reached its longest allowed length.
    MediaStatus Consume(const AVFrame& frame, bool& full);
    /// Drains the resampler and makes the length exact.
    void Finish();

    bool started() const { return m_writer.has_value(); }
    double SecondsDone() const {
        return m_report.sampleRate > 0 ? static_cast<double>(ExpectedFrames()) / m_report.sampleRate : 0;
    }
    std::vector<std::uint8_t> TakeWav() { return m_writer->Finish(); }

private:
    MediaStatus Configure(const AVFrame& frame);
    void Drain();
    void Convert(const std::uint8_t* const* data, int count);
    std::uint64_t ExpectedFrames() const {
        return m_nSegmentStart + static_cast<std::uint64_t>(av_rescale_rnd(m_nSegmentIn, m_report.sampleRate,
                                                                           m_nInRate, AV_ROUND_NEAR_INF));
    }

    const AudioImportOptions& m_options;
    AudioReport& m_report;
    std::optional<WavWriter> m_writer;
    SwrPtr m_swr;
    std::vector<std::int16_t> m_buffer;
    int m_nInRate = 0;
    int m_nInFormat = -1;
    AVChannelLayout m_inLayout{};
    // Output frames before the current input format, and input frames since it began: the
    // exact length the output should have is worked out from them.
    std::uint64_t m_nSegmentStart = 0;
    std::int64_t m_nSegmentIn = 0;
};

MediaStatus Conversion::Configure(const AVFrame& frame) {
    const int channels = frame.ch_layout.nb_channels;
    if (channels < 1 || channels > kMaxChannels) {
        return MediaFailure(MediaError::UnsupportedCodec, std::to_string(channels) + " channels");
    }
    if (frame.sample_rate < 1 || frame.sample_rate > kMaxRate) {
        return MediaFailure(MediaError::UnsupportedCodec, "a rate of " + std::to_string(frame.sample_rate) + " Hz");
    }
    if (!m_writer) {
        m_report.sourceRate = frame.sample_rate;
        m_report.sourceChannels = channels;
        m_report.sampleRate = AudioImporter::StoredRate(m_report.codec, frame.sample_rate);
        m_report.channels = std::min(channels, 2);
        m_writer.emplace(static_cast<std::uint32_t>(m_report.sampleRate), static_cast<std::uint16_t>(m_report.channels));
    } else {
        // The format changed midway (a chained Ogg stream, a new MP3 header): finish what the
        // resampler holds and go on at the same output rate and channels.
        Drain();
        m_nSegmentStart = ExpectedFrames();
        m_nSegmentIn = 0;
    }
    m_report.resampled = m_report.resampled || frame.sample_rate != m_report.sampleRate;
    m_report.downmixed = m_report.downmixed || channels > m_report.channels;

    AVChannelLayout inLayout = FrameLayout(frame);
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, m_report.channels);
    SwrContext* swr = nullptr;
    int rc = swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_S16, m_report.sampleRate, &inLayout,
                                 static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
    m_swr.reset(swr);
    if (rc >= 0) {
        rc = swr_init(swr);
    }
    av_channel_layout_uninit(&outLayout);
    av_channel_layout_uninit(&m_inLayout);
    m_inLayout = inLayout;
    m_nInRate = frame.sample_rate;
    m_nInFormat = frame.format;
    if (rc < 0) {
        m_swr.reset();
        return MediaFailure(MediaError::UnsupportedCodec, AvInput::ErrorText(rc));
    }
    return {};
}

void Conversion::Convert(const std::uint8_t* const* data, int count) {
    const int room = swr_get_out_samples(m_swr.get(), count);
    if (room <= 0) {
        return;
    }
    m_buffer.resize(static_cast<std::size_t>(room) * static_cast<std::size_t>(m_report.channels));
    auto* out = reinterpret_cast<std::uint8_t*>(m_buffer.data());
    const int made = swr_convert(m_swr.get(), &out, room, const_cast<const std::uint8_t**>(data), count);
    if (made > 0) {
        m_writer->Append(std::span(m_buffer).first(static_cast<std::size_t>(made) * m_report.channels));
    }
}

void Conversion::Drain() {
    if (m_swr) {
        Convert(nullptr, 0);
    }
    // The resampler's output for a stretch of input is within a frame or two of the exact
    // length; make it exact, so that lengths add up across format changes.
    const std::uint64_t expected = ExpectedFrames();
    if (m_writer->frames() > expected) {
        m_writer->Truncate(expected);
    } else {
        m_writer->AppendSilence(expected - m_writer->frames());
    }
}

MediaStatus Conversion::Consume(const AVFrame& frame, bool& full) {
    full = false;
    if (frame.nb_samples <= 0) {
        return {};
    }
    // Channels without names are taken in the default layout for their count (see FrameLayout).
    const bool sameLayout = av_channel_layout_compare(&frame.ch_layout, &m_inLayout) == 0 ||
                            (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC &&
                             frame.ch_layout.nb_channels == m_inLayout.nb_channels);
    if (!m_writer || frame.sample_rate != m_nInRate || frame.format != m_nInFormat || !sameLayout) {
        if (MediaStatus status = Configure(frame); !status) {
            return status;
        }
    }
    // Keep no more than the longest length allowed, counted in output frames.
    const auto maxFrames = static_cast<std::uint64_t>(std::floor(m_options.maxSeconds * m_report.sampleRate));
    const std::uint64_t done = ExpectedFrames();
    int count = frame.nb_samples;
    if (done >= maxFrames) {
        count = 0;
    } else {
        const std::int64_t allowed =
            av_rescale_rnd(static_cast<std::int64_t>(maxFrames - done), m_nInRate, m_report.sampleRate, AV_ROUND_UP);
        count = static_cast<int>(std::min<std::int64_t>(count, allowed));
    }
    if (count < frame.nb_samples) {
        full = true;
        m_report.cut = true;
    }
    if (count > 0) {
        m_nSegmentIn += count;
        Convert(frame.extended_data, count);
    }
    if (full) {
        m_report.cutSeconds = m_options.maxSeconds;
    }
    return {};
}

void Conversion::Finish() {
    Drain();
    if (m_report.cut) {
        const auto maxFrames = static_cast<std::uint64_t>(std::floor(m_options.maxSeconds * m_report.sampleRate));
        m_writer->Truncate(maxFrames);
    }
    m_report.frames = m_writer->frames();
    av_channel_layout_uninit(&m_inLayout);
}

/// The length the container states for @p stream in seconds, when it is worth checking the
/// decoded length against (not a guess from the bit rate); 0 otherwise.
double StatedSeconds(const AVFormatContext& context, const AVStream& stream) {
    if (context.duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) {
        return 0;
    }
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0 && stream.time_base.den > 0) {
        return static_cast<double>(stream.duration) * av_q2d(stream.time_base);
    }
    return 0;
}

} // namespace

int AudioImporter::StoredRate(const std::string& codec, int sourceRate) {
    // Opus decodes at 48 kHz whatever was encoded; sounds here are at the CD rate.
    return codec == "opus" ? 44100 : sourceRate;
}

bool AudioImporter::IsStoredAsIs(const MediaSource& source) {
    const std::optional<WavFormat> format = WavFormat::Read(source.Head(64 * 1024));
    return format && format->Is16BitPcm();
}

MediaResult<AudioImport> AudioImporter::Import(const std::filesystem::path& path, const AudioImportOptions& options,
                                               const AudioProgress& progress) {
    MediaResult<MediaSource> source = MediaSource::OpenFile(path);
    if (!source) {
        return source.failure();
    }
    return Import(*source, options, progress);
}

MediaResult<AudioImport> AudioImporter::Import(const MediaSource& source, const AudioImportOptions& options,
                                               const AudioProgress& progress) {
    if (IsStoredAsIs(source)) {
        return MediaFailure(MediaError::StoredAsIs);
    }
    if (!(options.maxSeconds > 0) || options.maxSeconds > 24 * 3600) {
        return MediaFailure(MediaError::Internal, "the longest sound allowed is out of range");
    }
    std::atomic<bool> cancel{false};
    const auto reportProgress = [&](double fraction) {
        if (progress && !progress(std::clamp(fraction, 0.0, 1.0))) {
            cancel = true;
        }
        return !cancel.load();
    };
    if (!reportProgress(0)) {
        return MediaFailure(MediaError::Cancelled);
    }

    MediaResult<std::unique_ptr<AvInput>> opened = AvInput::Open(source, &cancel);
    if (!opened) {
        return opened.failure();
    }
    AvInput& input = **opened;
    AVFormatContext* context = input.context();
    const int index = input.FindStream(AVMEDIA_TYPE_AUDIO);
    if (index < 0) {
        return MediaFailure(MediaError::NoSound);
    }
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        context->streams[i]->discard = static_cast<int>(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    AVStream* stream = context->streams[index];

    AudioImport result;
    AudioReport& report = result.report;
    report.container = input.FormatName();
    report.codec = avcodec_get_name(stream->codecpar->codec_id);
    report.fromClip = input.FindStream(AVMEDIA_TYPE_VIDEO) >= 0;

    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        return MediaFailure(MediaError::UnsupportedCodec, report.codec);
    }
    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!decoder || !packet || !frame) {
        return MediaFailure(MediaError::Internal, "out of memory");
    }
    if (avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0) {
        return MediaFailure(MediaError::UnsupportedCodec, report.codec);
    }
    decoder->pkt_timebase = stream->time_base;
    decoder->thread_count = 1;
    // The decoder leaves out the encoder's delay and padding the demuxer marks on packets.
    if (const int rc = avcodec_open2(decoder.get(), codec, nullptr); rc < 0) {
        return MediaFailure(MediaError::UnsupportedCodec, report.codec + " (" + AvInput::ErrorText(rc) + ")");
    }

    Conversion conversion(options, report);
    int failuresInARow = 0;
    int readError = 0;
    bool full = false;
    std::optional<MediaFailure> failure;
    const auto receive = [&]() {
        for (;;) {
            const int rc = avcodec_receive_frame(decoder.get(), frame.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) {
                return;
            }
            if (rc < 0) {
                ++failuresInARow;
                return;
            }
            failuresInARow = 0;
            MediaStatus status = conversion.Consume(*frame, full);
            av_frame_unref(frame.get());
            if (!status) {
                failure = status.failure();
                return;
            }
            if (full) {
                return;
            }
        }
    };

    const double sourceBytes = std::max<double>(1, static_cast<double>(source.Size()));
    while (!full && !failure) {
        const int rc = av_read_frame(context, packet.get());
        if (rc < 0) {
            if (rc != AVERROR_EOF) {
                readError = rc;
            }
            break;
        }
        if (packet->stream_index == index) {
            const int sent = avcodec_send_packet(decoder.get(), packet.get());
            av_packet_unref(packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN)) {
                ++failuresInARow;
            } else {
                receive();
            }
            if (failuresInARow > kMaxFailuresInARow) {
                break;
            }
        } else {
            av_packet_unref(packet.get());
        }
        const double position = context->pb ? static_cast<double>(avio_tell(context->pb)) : 0;
        if (!reportProgress(std::max(position / sourceBytes, conversion.SecondsDone() / options.maxSeconds))) {
            break;
        }
    }
    if (cancel) {
        return MediaFailure(MediaError::Cancelled);
    }
    if (failure) {
        return *failure;
    }
    if (!full && failuresInARow <= kMaxFailuresInARow) {
        // The last packets' frames.
        avcodec_send_packet(decoder.get(), nullptr);
        receive();
        if (failure) {
            return *failure;
        }
    }
    if (!conversion.started()) {
        if (readError != 0 || failuresInARow > 0) {
            return MediaFailure(MediaError::NoSamples,
                                AvInput::ErrorText(readError != 0 ? readError : AVERROR_INVALIDDATA));
        }
        return MediaFailure(MediaError::NoSamples);
    }
    conversion.Finish();

    // A file cut short: the demuxer failed before the end, decoding gave up, or the container
    // states a length well beyond what decoded.
    if (!report.cut) {
        const double stated = StatedSeconds(*context, *stream);
        const double decoded = report.Seconds();
        const bool shortOfStated =
            stated > 0 && decoded + kLengthSlackSeconds + stated * kLengthSlackRatio < stated;
        if (readError != 0 || failuresInARow > kMaxFailuresInARow || shortOfStated) {
            if (!options.keepTruncated) {
                std::string detail = "it ends early, after " + FormatSeconds(decoded);
                if (stated > 0) {
                    detail += " of " + FormatSeconds(stated);
                }
                return MediaFailure(MediaError::DecodeFailed, detail);
            }
            report.truncated = true;
        }
    }
    if (report.frames == 0) {
        return MediaFailure(MediaError::NoSamples);
    }
    result.wav = conversion.TakeWav();
    reportProgress(1);
    return result;
}

} // namespace korvel::media
