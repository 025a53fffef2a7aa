#include "media/AudioImporter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

#include "media/AvField.h"
#include "media/AvInput.h"
#include "media/AvPointers.h"
#include "media/FrameTimeline.h"
#include "media/SoundShaper.h"
#include "media/VorbisFileReader.h"
#include "media/WavWriter.h"
#include "platform/WavFormat.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace korvel::media {

namespace {

// Bounds on what a stream may claim, far beyond any real sound: FFmpeg's resampler takes at
// most 64 channels, and no sound is worth keeping at more than 384 kHz.
constexpr int kMaxChannels = 64;
constexpr int kMaxRate = 384000;
// So many packets in a row that fail to decode mean the stream is garbage, not a glitch.
constexpr int kMaxFailuresInARow = 64;
// A WAV's format and the start of its samples are within its first bytes.
constexpr std::size_t kWavHeadBytes = std::size_t{64} * 1024;

using SwrPtr = SwrContextPtr;

std::string FormatSeconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

/// @p a - @p b, or nullopt when that does not fit (timestamps come from the file, so they may
/// be anything).
std::optional<std::int64_t> Difference(std::int64_t a, std::int64_t b) {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference)) {
        return std::nullopt;
    }
    return difference;
}

/// The layout of @p frame, or the default one for its channel count when the decoder gives
/// channels without naming them.
AVChannelLayout FrameLayout(const AVFrame& frame) {
    AVChannelLayout layout{};
    if (AvField::UnnamedChannels(frame.ch_layout) || av_channel_layout_copy(&layout, &frame.ch_layout) < 0) {
        av_channel_layout_default(&layout, frame.ch_layout.nb_channels);
    }
    return layout;
}

/// Where a decoded frame's samples begin and end, as the demuxer marked its packet: the encoder's
/// delay to leave out at the start, and padding at the end.
struct FrameTrim {
    std::int64_t skip = 0;
    std::int64_t discard = 0;
};

FrameTrim ReadTrim(const AVFrame& frame) {
    FrameTrim trim;
    if (const AVFrameSideData* side = av_frame_get_side_data(&frame, AV_FRAME_DATA_SKIP_SAMPLES);
        side && side->size >= 8) {
        const std::uint8_t* d = side->data;
        trim.skip =
            static_cast<std::uint32_t>(d[0] | (d[1] << 8) | (d[2] << 16) | (std::uint32_t{d[3]} << 24));
        trim.discard =
            static_cast<std::uint32_t>(d[4] | (d[5] << 8) | (d[6] << 16) | (std::uint32_t{d[7]} << 24));
    }
    return trim;
}

/// One conversion: the decoded sound goes through the resampler into the WAV writer a frame at
/// a time, so only the WAV itself grows with the sound's length.
///
/// The encoder's delay is dropped as it comes. Padding at the end is converted like any sample
/// and cut off in Finish(), because where the sound ends is only known once all of it is read.
class Conversion {
public:
    /// @p statedSeconds, the length the container states (0 if none), sizes the WAV's buffer
    /// up front, so that it is not copied as it grows.
    Conversion(const AudioImportOptions& options, AudioReport& report, double statedSeconds)
        : m_options(options), m_report(report), m_dStatedSeconds(statedSeconds) {}
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;
    ~Conversion() { av_channel_layout_uninit(&m_inLayout); }

    /// Converts @p frame but the first @p skip samples; its last @p discard samples are padding.
    /// Sets @p full when sound comes past the longest length allowed: nothing more is needed.
    MediaStatus Consume(const AVFrame& frame, std::int64_t skip, std::int64_t discard, bool& full);
    /// Drains the resampler and makes the length exact: the padding marked on packets is cut,
    /// but the sound ends no later than @p endIn input samples (counted after the delay) when
    /// that is set and falls within the last frame; when @p exact, it ends there even if the
    /// packets mark more padding.
    void Finish(std::optional<std::int64_t> endIn, bool exact = false);

    bool started() const { return m_writer.has_value(); }
    /// Input samples converted at the current input format.
    std::int64_t SegmentIn() const { return m_nSegmentIn; }
    /// Input samples left out as the encoder's delay.
    std::int64_t SkippedIn() const { return m_nSkipped; }
    /// The first input format is the only one.
    bool OneSegment() const { return m_nSegmentStart == 0; }
    int InRate() const { return m_nInRate; }
    double SecondsDone() const {
        return m_report.sampleRate > 0 ? static_cast<double>(OutFrames(m_nSegmentIn)) / m_report.sampleRate
                                       : 0;
    }
    std::vector<std::uint8_t> TakeWav() { return m_writer->Finish(); }

private:
    MediaStatus Configure(const AVFrame& frame);
    void Drain(std::int64_t segmentIn);
    void Convert(const std::uint8_t* const* data, int count);
    /// The longest length allowed in output frames; a WAV's lengths are 32-bit, so it also
    /// stays below 4 GiB.
    std::uint64_t MaxFrames() const {
        const auto byLength =
            static_cast<std::uint64_t>(std::floor(m_options.maxSeconds * m_report.sampleRate));
        const std::uint64_t bySize =
            (kMaxPartFileSize - WavWriter::kHeaderBytes) / (std::uint64_t{2} * m_report.channels);
        return std::min(byLength, bySize);
    }
    /// The output length once @p segmentIn samples of the current format are in.
    std::uint64_t OutFrames(std::int64_t segmentIn) const {
        return m_nSegmentStart + static_cast<std::uint64_t>(av_rescale_rnd(segmentIn, m_report.sampleRate,
                                                                           m_nInRate, AV_ROUND_NEAR_INF));
    }

    const AudioImportOptions& m_options;
    AudioReport& m_report;
    double m_dStatedSeconds;
    std::optional<WavWriter> m_writer;
    SwrPtr m_swr;
    std::vector<std::uint8_t*> m_planes;
    std::vector<std::int16_t> m_buffer;
    int m_nInRate = 0;
    int m_nInFormat = -1;
    AVChannelLayout m_inLayout{};
    // Output frames before the current input format, input samples converted since it began,
    // and where among those the sound ends by the padding marked so far.
    std::uint64_t m_nSegmentStart = 0;
    std::int64_t m_nSegmentIn = 0;
    std::int64_t m_nSegmentEnd = 0;
    std::int64_t m_nPendingSkip = 0;
    std::int64_t m_nSkipped = 0;
    // Sound came after the longest length allowed.
    bool m_bMore = false;
};

MediaStatus Conversion::Configure(const AVFrame& frame) {
    const int channels = frame.ch_layout.nb_channels;
    if (channels < 1 || channels > kMaxChannels) {
        return MediaFailure(MediaError::UnsupportedCodec, std::to_string(channels) + " channels");
    }
    if (frame.sample_rate < 1 || frame.sample_rate > kMaxRate) {
        return MediaFailure(MediaError::UnsupportedCodec,
                            "a rate of " + std::to_string(frame.sample_rate) + " Hz");
    }
    const std::optional<AVSampleFormat> format = AvField::SampleFormat(frame.format);
    if (!format) {
        return MediaFailure(MediaError::UnsupportedCodec, "an unknown sample format");
    }
    if (!m_writer) {
        m_report.sourceRate = frame.sample_rate;
        m_report.sourceChannels = channels;
        m_report.sampleRate = AudioImporter::StoredRate(m_report.codec, frame.sample_rate);
        m_report.channels = std::min(channels, 2);
        m_writer.emplace(static_cast<std::uint32_t>(m_report.sampleRate),
                         static_cast<std::uint16_t>(m_report.channels));
        if (m_dStatedSeconds > 0) {
            // A little more than stated: the encoder's padding is converted before it is cut.
            const double frames = std::ceil((m_dStatedSeconds + 0.1) * m_report.sampleRate);
            m_writer->Reserve(std::min<std::uint64_t>(MaxFrames(), static_cast<std::uint64_t>(frames)));
        }
    } else {
        // The format changed midway (a chained Ogg stream, a new MP3 header): finish what the
        // resampler holds and go on at the same output rate and channels.
        Drain(std::min(m_nSegmentEnd, m_nSegmentIn));
        m_nSegmentStart = m_writer->frames();
        m_nSegmentIn = 0;
        m_nSegmentEnd = 0;
    }
    m_report.resampled = m_report.resampled || frame.sample_rate != m_report.sampleRate;
    m_report.downmixed = m_report.downmixed || channels > m_report.channels;

    AVChannelLayout inLayout = FrameLayout(frame);
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, m_report.channels);
    SwrContext* swr = nullptr;
    int rc = swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_S16, m_report.sampleRate, &inLayout, *format,
                                 frame.sample_rate, 0, nullptr);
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

void Conversion::Drain(std::int64_t segmentIn) {
    if (m_swr) {
        Convert(nullptr, 0);
    }
    // The resampler's output for a stretch of input is within a frame or two of the exact
    // length; make it exact, so that lengths add up across format changes.
    const std::uint64_t expected = OutFrames(segmentIn);
    if (m_writer->frames() > expected) {
        m_writer->Truncate(expected);
    } else {
        m_writer->AppendSilence(expected - m_writer->frames());
    }
}

MediaStatus Conversion::Consume(const AVFrame& frame, std::int64_t skip, std::int64_t discard, bool& full) {
    full = false;
    if (frame.nb_samples <= 0) {
        return {};
    }
    // Channels without names are taken in the default layout for their count (see FrameLayout).
    const bool sameLayout =
        av_channel_layout_compare(&frame.ch_layout, &m_inLayout) == 0 ||
        (AvField::UnnamedChannels(frame.ch_layout) && frame.ch_layout.nb_channels == m_inLayout.nb_channels);
    if (!m_writer || frame.sample_rate != m_nInRate || frame.format != m_nInFormat || !sameLayout) {
        if (MediaStatus status = Configure(frame); !status) {
            return status;
        }
    }
    // The delay may be longer than a frame: what is left of it is skipped in the next ones.
    m_nPendingSkip += std::max<std::int64_t>(skip, 0);
    const int skipped = static_cast<int>(std::min<std::int64_t>(m_nPendingSkip, frame.nb_samples));
    m_nPendingSkip -= skipped;
    m_nSkipped += skipped;
    int count = frame.nb_samples - skipped;

    // Keep no more than the longest length allowed, counted in output frames. Padding past it
    // does not make the sound longer than allowed; samples of sound do.
    const std::int64_t kept = std::max<std::int64_t>(0, count - discard);
    const std::uint64_t maxFrames = MaxFrames();
    const std::uint64_t done = OutFrames(m_nSegmentIn);
    if (done >= maxFrames) {
        if (kept > 0) {
            m_bMore = true;
            full = true;
        }
        return {};
    }
    const std::int64_t allowed = av_rescale_rnd(static_cast<std::int64_t>(maxFrames - done), m_nInRate,
                                                m_report.sampleRate, AV_ROUND_UP);
    count = static_cast<int>(std::min<std::int64_t>(count, allowed));
    if (count > 0) {
        // Configure() took the frame's format as one that FFmpeg names.
        const auto format = static_cast<AVSampleFormat>(m_nInFormat);
        m_planes.assign(frame.extended_data,
                        frame.extended_data +
                            (av_sample_fmt_is_planar(format) ? frame.ch_layout.nb_channels : 1));
        const int bytesPerSample =
            av_get_bytes_per_sample(format) * (m_planes.size() == 1 ? frame.ch_layout.nb_channels : 1);
        for (std::uint8_t*& plane : m_planes) {
            plane += static_cast<std::ptrdiff_t>(skipped) * bytesPerSample;
        }
        // Padding marked on this frame ends the sound here, unless more sound follows.
        m_nSegmentEnd = m_nSegmentIn + kept;
        Convert(m_planes.data(), count);
        m_nSegmentIn += count;
    }
    return {};
}

void Conversion::Finish(std::optional<std::int64_t> endIn, bool exact) {
    std::int64_t end = m_nSegmentEnd;
    if (endIn && (*endIn < end || exact) && *endIn >= 0) {
        end = *endIn;
    }
    const std::uint64_t maxFrames = MaxFrames();
    if (m_bMore || OutFrames(end) > maxFrames) {
        m_report.cut = true;
        m_report.cutSeconds = static_cast<double>(maxFrames) / m_report.sampleRate;
    }
    Drain(std::min(end, m_nSegmentIn));
    m_writer->Truncate(maxFrames);
    m_report.frames = m_writer->frames();
}

/// Where an Ogg Vorbis @p stream's sound ends, in samples at @p rate counted from the first one
/// decoded: at the last page's granule position, which FFmpeg gives as the stream's start and
/// duration. The first sample decoded is at @p firstFramePts on the packets' timeline; for a
/// sound all on one page (@p onePage) that timeline has no page before to start from, and the
/// granule position counts from the stream's start.
std::optional<std::int64_t> OggVorbisEnd(const AVStream& stream, std::int64_t firstFramePts, bool onePage,
                                         int rate) {
    if (stream.duration == AV_NOPTS_VALUE || stream.duration <= 0 || stream.time_base.num <= 0 ||
        stream.time_base.den <= 0 || rate <= 0) {
        return std::nullopt;
    }
    const std::int64_t start = stream.start_time == AV_NOPTS_VALUE ? 0 : stream.start_time;
    std::int64_t granule = 0;
    if (__builtin_add_overflow(start, stream.duration, &granule)) {
        return std::nullopt;
    }
    const std::int64_t first = onePage || firstFramePts == AV_NOPTS_VALUE ? start : firstFramePts;
    const auto span = Difference(granule, first);
    if (!span || *span <= 0) {
        return std::nullopt;
    }
    const std::int64_t samples = av_rescale_q(*span, stream.time_base, {1, rate});
    if (samples == INT64_MIN) {
        return std::nullopt;
    }
    return samples;
}

/// A file cut short: reading or decoding gave up before the end (@p endedEarly), or the file
/// states a length (@p statedSeconds) well beyond the @p decodedSeconds. Fails, or marks the
/// report truncated when the options keep such sounds.
MediaStatus CheckComplete(AudioReport& report, const AudioImportOptions& options, double statedSeconds,
                          double decodedSeconds, bool endedEarly) {
    if (endedEarly || AvInput::EndsShort(decodedSeconds, statedSeconds)) {
        if (!options.keepTruncated) {
            std::string detail = "it ends early, after " + FormatSeconds(report.Seconds());
            if (statedSeconds > 0) {
                detail += " of " + FormatSeconds(statedSeconds);
            }
            return MediaFailure(MediaError::DecodeFailed, detail);
        }
        report.truncated = true;
    }
    return {};
}

/// Converts the Ogg Vorbis stream that @p reader reads, for a file that FFmpeg cannot open.
/// libvorbisfile leaves the encoder's padding out itself.
MediaResult<AudioImport> ImportVorbisFile(VorbisFileReader& reader, const AudioImportOptions& options,
                                          const std::function<bool(double)>& reportProgress) {
    AudioImport result;
    AudioReport& report = result.report;
    report.container = "ogg";
    report.codec = "vorbis";
    const double statedSeconds =
        reader.FirstRate() > 0 ? static_cast<double>(reader.StatedSamples()) / reader.FirstRate() : 0;
    Conversion conversion(options, report, statedSeconds);
    double decodedSeconds = 0;
    bool full = false;
    std::optional<MediaFailure> damaged;
    while (!full) {
        MediaResult<const AVFrame*> next = reader.Next();
        if (!next) {
            damaged = next.failure();
            break;
        }
        if (*next == nullptr) {
            break;
        }
        const AVFrame& frame = **next;
        if (frame.sample_rate > 0) {
            decodedSeconds += static_cast<double>(frame.nb_samples) / frame.sample_rate;
        }
        if (MediaStatus status = conversion.Consume(frame, 0, 0, full); !status) {
            return status.failure();
        }
        if (!reportProgress(std::max(reader.FractionRead(), conversion.SecondsDone() / options.maxSeconds))) {
            return MediaFailure(MediaError::Cancelled);
        }
    }
    if (!conversion.started()) {
        return damaged ? MediaFailure(MediaError::NoSamples, damaged->detail())
                       : MediaFailure(MediaError::NoSamples);
    }
    conversion.Finish(std::nullopt);
    if (!report.cut) {
        if (MediaStatus complete = CheckComplete(report, options, statedSeconds, decodedSeconds,
                                                 damaged.has_value() || !reader.EndsTheStream());
            !complete) {
            return complete.failure();
        }
    }
    if (report.frames == 0) {
        return MediaFailure(MediaError::NoSamples);
    }
    result.wav = conversion.TakeWav();
    reportProgress(1);
    return result;
}

/// After FFmpeg failed to open @p source with @p failure: the sound libvorbisfile reads, when
/// the source is an Ogg Vorbis stream it takes, or @p failure.
MediaResult<AudioImport> ImportWithVorbisFileOr(const MediaFailure& failure, const MediaSource& source,
                                                const AudioImportOptions& options,
                                                const std::function<bool(double)>& reportProgress) {
    if (failure.error() == MediaError::Cancelled || failure.error() == MediaError::Unreadable) {
        return failure;
    }
    MediaResult<std::unique_ptr<VorbisFileReader>> reader = VorbisFileReader::Open(source);
    if (!reader) {
        return failure;
    }
    return ImportVorbisFile(**reader, options, reportProgress);
}

/// Where the sound ends, counted in input samples after the encoder's delay, and whether it
/// ends exactly there (see Conversion::Finish).
struct SoundEnd {
    std::optional<std::int64_t> endIn;
    bool exact = false;
};

/// One sound stream decoded with FFmpeg in the steps of a decoding loop: open the decoder, read
/// the packets, receive each one's frames into the conversion, flush the decoder at the end,
/// then find where the sound ends and check its length.
class StreamDecoder {
public:
    StreamDecoder(const MediaSource& source, AvInput& input, int index, const AudioImportOptions& options,
                  AudioReport& report)
        : m_source(source), m_input(input), m_context(input.context()), m_index(index),
          m_stream(input.context()->streams[index]), m_options(options), m_report(report),
          m_conversion(options, report, StatedSeconds(*input.context())) {}

    /// Finds the stream's decoder and sets it up; the report's codec names it.
    MediaStatus MakeDecoder();
    /// Opens the decoder made; OggVorbis() tells whether libvorbisfile may read it instead.
    MediaStatus OpenDecoder();
    /// An Ogg Vorbis stream: the last page's granule position is where the sound ends. FFmpeg
    /// marks the padding on the last packet from its own count of the packets' lengths, which
    /// is one packet's worth off when the sound is all on one page.
    bool OggVorbis() const { return m_bOggVorbis; }
    /// Reads and decodes packets until the file ends, the sound is as long as allowed, the
    /// stream proves garbage or @p reportProgress cancels.
    void ReadPackets(const std::function<bool(double)>& reportProgress);
    /// Decodes the frames the decoder still holds; fails as a frame's conversion did.
    MediaStatus Flush();
    /// Ends the sound where it ends and checks that it is whole.
    MediaStatus CheckLength();
    std::vector<std::uint8_t> TakeWav() { return m_conversion.TakeWav(); }

private:
    static double StatedSeconds(const AVFormatContext& context) {
        const double seconds =
            context.duration > 0 ? static_cast<double>(context.duration) / AV_TIME_BASE : 0;
        return std::isfinite(seconds) ? seconds : 0;
    }
    /// Marks where @p packet lies on the packets' timeline and in the file.
    void Place(const AVPacket& packet);
    void SendPacket();
    void ReceiveFrames();
    /// Converts @p frame; false when no more frames are wanted.
    bool TakeFrame(AVFrame& frame);
    SoundEnd FindEnd() const;
    bool StreamGarbage() const { return m_nFailuresInARow > kMaxFailuresInARow; }

    const MediaSource& m_source;
    AvInput& m_input;
    AVFormatContext* m_context;
    int m_index;
    AVStream* m_stream;
    const AudioImportOptions& m_options;
    AudioReport& m_report;
    const AVCodec* m_codec = nullptr;
    CodecContextPtr m_decoder;
    PacketPtr m_packet;
    FramePtr m_frame;
    bool m_bOggVorbis = false;
    Conversion m_conversion;
    int m_nFailuresInARow = 0;
    int m_nReadError = 0;
    bool m_bFull = false;
    std::optional<MediaFailure> m_failure;
    // The packets' timeline: where the first begins and the last ends, in the stream's time
    // base, and where the first frame's samples are on it.
    std::int64_t m_nOriginPts = AV_NOPTS_VALUE;
    std::int64_t m_nEndPts = AV_NOPTS_VALUE;
    std::int64_t m_nFirstFramePts = AV_NOPTS_VALUE;
    std::int64_t m_nLastFrameIn = 0;
    std::int64_t m_nShift = 0;
    // The file positions of the pages the first and the last packet came on.
    std::int64_t m_nFirstPacketPos = -1;
    std::int64_t m_nLastPacketPos = -1;
    // All that decoded, the encoder's delay and padding too: what a stated length counts.
    double m_dDecodedSeconds = 0;
};

MediaStatus StreamDecoder::MakeDecoder() {
    const AVCodecID codecId = AvField::CodecId(*m_stream->codecpar);
    m_report.codec = avcodec_get_name(codecId);
    m_codec = avcodec_find_decoder(codecId);
    if (!m_codec) {
        return MediaFailure(MediaError::UnsupportedCodec, m_report.codec);
    }
    m_decoder.reset(avcodec_alloc_context3(m_codec));
    m_packet.reset(av_packet_alloc());
    m_frame.reset(av_frame_alloc());
    if (!m_decoder || !m_packet || !m_frame) {
        return MediaFailure(MediaError::Internal, "out of memory");
    }
    if (avcodec_parameters_to_context(m_decoder.get(), m_stream->codecpar) < 0) {
        return MediaFailure(MediaError::UnsupportedCodec, m_report.codec);
    }
    m_decoder->pkt_timebase = m_stream->time_base;
    m_decoder->thread_count = 1;
    // The encoder's delay and padding that the demuxer marks on packets come with each frame
    // instead of being cut by the decoder, so that where the sound ends can be checked against
    // the packets' timeline.
    m_decoder->flags2 |= AV_CODEC_FLAG2_SKIP_MANUAL;
    m_bOggVorbis = m_report.container == "ogg" && m_stream->codecpar->codec_id == AV_CODEC_ID_VORBIS;
    return {};
}

MediaStatus StreamDecoder::OpenDecoder() {
    if (const int rc = avcodec_open2(m_decoder.get(), m_codec, nullptr); rc < 0) {
        return MediaFailure(MediaError::UnsupportedCodec,
                            m_report.codec + " (" + AvInput::ErrorText(rc) + ")");
    }
    return {};
}

void StreamDecoder::ReadPackets(const std::function<bool(double)>& reportProgress) {
    const double sourceBytes = std::max<double>(1, static_cast<double>(m_source.Size()));
    while (!m_bFull && !m_failure) {
        const int rc = av_read_frame(m_context, m_packet.get());
        if (rc < 0) {
            if (rc != AVERROR_EOF) {
                m_nReadError = rc;
            }
            break;
        }
        if (m_packet->stream_index == m_index) {
            Place(*m_packet);
            SendPacket();
            if (StreamGarbage()) {
                break;
            }
        } else {
            av_packet_unref(m_packet.get());
        }
        const double position = m_context->pb ? static_cast<double>(avio_tell(m_context->pb)) : 0;
        if (!reportProgress(
                std::max(position / sourceBytes, m_conversion.SecondsDone() / m_options.maxSeconds))) {
            break;
        }
    }
}

void StreamDecoder::Place(const AVPacket& packet) {
    if (m_nFirstPacketPos < 0) {
        m_nFirstPacketPos = packet.pos;
    }
    m_nLastPacketPos = packet.pos;
    if (packet.pts != AV_NOPTS_VALUE) {
        if (m_nOriginPts == AV_NOPTS_VALUE) {
            m_nOriginPts = packet.pts;
        }
        std::int64_t packetEnd = 0;
        if (packet.duration > 0 && !__builtin_add_overflow(packet.pts, packet.duration, &packetEnd)) {
            m_nEndPts = m_nEndPts == AV_NOPTS_VALUE ? packetEnd : std::max(m_nEndPts, packetEnd);
        }
    }
}

void StreamDecoder::SendPacket() {
    int sent = avcodec_send_packet(m_decoder.get(), m_packet.get());
    if (sent == AVERROR(EAGAIN)) {
        // The decoder holds frames not yet taken: take them, then give the packet again.
        ReceiveFrames();
        sent = m_bFull || m_failure ? 0 : avcodec_send_packet(m_decoder.get(), m_packet.get());
    }
    av_packet_unref(m_packet.get());
    if (sent < 0) {
        ++m_nFailuresInARow;
    } else {
        ReceiveFrames();
    }
}

void StreamDecoder::ReceiveFrames() {
    for (;;) {
        const int rc = avcodec_receive_frame(m_decoder.get(), m_frame.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) {
            return;
        }
        if (rc < 0) {
            ++m_nFailuresInARow;
            return;
        }
        m_nFailuresInARow = 0;
        if (!TakeFrame(*m_frame)) {
            return;
        }
    }
}

bool StreamDecoder::TakeFrame(AVFrame& frame) {
    FrameTrim trim = ReadTrim(frame);
    if (m_nFirstFramePts == AV_NOPTS_VALUE && frame.pts != AV_NOPTS_VALUE) {
        m_nFirstFramePts = frame.pts;
        // Packets at the start that decode to nothing (Vorbis's first) still take time on the
        // demuxer's timeline, so its padding at the end is counted that much too long; their
        // samples are not missing from the start.
        const auto late =
            m_nOriginPts == AV_NOPTS_VALUE ? std::nullopt : Difference(m_nFirstFramePts, m_nOriginPts);
        if (late && *late > 0 && frame.sample_rate > 0 && !m_bOggVorbis) {
            m_nShift =
                std::max<std::int64_t>(0, av_rescale_q(*late, m_stream->time_base, {1, frame.sample_rate}));
        }
    }
    if (trim.discard > 0) {
        trim.discard = std::max<std::int64_t>(0, trim.discard - m_nShift);
    }
    m_nLastFrameIn = frame.nb_samples;
    if (frame.sample_rate > 0) {
        m_dDecodedSeconds += static_cast<double>(frame.nb_samples) / frame.sample_rate;
    }
    MediaStatus status = m_conversion.Consume(frame, trim.skip, trim.discard, m_bFull);
    av_frame_unref(&frame);
    if (!status) {
        m_failure = status.failure();
        return false;
    }
    return !m_bFull;
}

MediaStatus StreamDecoder::Flush() {
    if (m_failure) {
        return *m_failure;
    }
    if (!m_bFull && !StreamGarbage()) {
        // The last packets' frames.
        avcodec_send_packet(m_decoder.get(), nullptr);
        ReceiveFrames();
        if (m_failure) {
            return *m_failure;
        }
    }
    return {};
}

SoundEnd StreamDecoder::FindEnd() const {
    // The last packet's stated end marks padding the demuxer does not (MP4's edit list): the
    // sound ends there when that falls within the last frame decoded.
    SoundEnd found;
    const auto span = m_nOriginPts == AV_NOPTS_VALUE || m_nEndPts == AV_NOPTS_VALUE
                          ? std::nullopt
                          : Difference(m_nEndPts, m_nOriginPts);
    const Conversion& conversion = m_conversion;
    if (span && *span > 0 && conversion.OneSegment()) {
        const std::int64_t samples = av_rescale_q(*span, m_stream->time_base, {1, conversion.InRate()});
        const auto end = samples == INT64_MIN ? std::nullopt : Difference(samples, conversion.SkippedIn());
        if (end && *end >= conversion.SegmentIn() - m_nLastFrameIn) {
            found.endIn = end;
        }
    }
    if (m_bOggVorbis && conversion.OneSegment()) {
        if (const auto end = OggVorbisEnd(*m_stream, m_nFirstFramePts,
                                          m_nFirstPacketPos >= 0 && m_nFirstPacketPos == m_nLastPacketPos,
                                          conversion.InRate());
            end && *end - conversion.SkippedIn() >= conversion.SegmentIn() - m_nLastFrameIn) {
            found.endIn = *end - conversion.SkippedIn();
            found.exact = true;
        }
    }
    return found;
}

MediaStatus StreamDecoder::CheckLength() {
    if (!m_conversion.started()) {
        if (m_nReadError != 0 || m_nFailuresInARow > 0) {
            return MediaFailure(MediaError::NoSamples,
                                AvInput::ErrorText(m_nReadError != 0 ? m_nReadError : AVERROR_INVALIDDATA));
        }
        return MediaFailure(MediaError::NoSamples);
    }
    const SoundEnd end = FindEnd();
    m_conversion.Finish(end.endIn, end.exact);

    if (!m_report.cut) {
        double stated = m_input.StatedSeconds(m_index);
        if (m_report.container == "wav") {
            // The "data" chunk's length is exact where FFmpeg guesses from the bit rate; files
            // written to a pipe leave it 0 or all ones, which says nothing.
            const std::optional<WavFormat> wav = WavFormat::Read(m_source.Head(kWavHeadBytes));
            if (wav && wav->blockAlign > 0 && wav->sampleRate > 0 && wav->dataBytes != 0 &&
                wav->dataBytes != 0xFFFFFFFFu) {
                const std::uint32_t frames = wav->dataBytes / wav->blockAlign;
                stated = static_cast<double>(frames) / wav->sampleRate;
            }
        }
        if (MediaStatus complete = CheckComplete(m_report, m_options, stated, m_dDecodedSeconds,
                                                 m_nReadError != 0 || StreamGarbage());
            !complete) {
            return complete;
        }
    }
    if (m_report.frames == 0) {
        return MediaFailure(MediaError::NoSamples);
    }
    // A cut sound is known whole only as far as its container states it.
    const double stated = m_input.StatedSeconds(m_index);
    m_report.sourceSeconds = !m_report.cut ? m_report.Seconds() : stated > m_report.cutSeconds ? stated : 0;
    return {};
}

/// Converts the sound stream of @p input, opened from @p source by FFmpeg; an Ogg Vorbis stream
/// that FFmpeg's decoder does not open is read with libvorbisfile.
MediaResult<AudioImport> ImportStream(AvInput& input, const MediaSource& source,
                                      const AudioImportOptions& options,
                                      const std::function<bool(double)>& reportProgress,
                                      const std::atomic<bool>& cancel) {
    AVFormatContext* context = input.context();
    const int index = input.FindStream(AVMEDIA_TYPE_AUDIO);
    if (index < 0) {
        return MediaFailure(MediaError::NoSound);
    }
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        context->streams[i]->discard = static_cast<int>(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    AudioImport result;
    AudioReport& report = result.report;
    report.container = input.FormatName();
    report.fromClip = input.FindStream(AVMEDIA_TYPE_VIDEO) >= 0;

    StreamDecoder decoder(source, input, index, options, report);
    if (MediaStatus made = decoder.MakeDecoder(); !made) {
        return made.failure();
    }
    if (MediaStatus opened = decoder.OpenDecoder(); !opened) {
        if (decoder.OggVorbis()) {
            return ImportWithVorbisFileOr(opened.failure(), source, options, reportProgress);
        }
        return opened.failure();
    }
    decoder.ReadPackets(reportProgress);
    if (cancel) {
        return MediaFailure(MediaError::Cancelled);
    }
    if (MediaStatus flushed = decoder.Flush(); !flushed) {
        return flushed.failure();
    }
    if (MediaStatus whole = decoder.CheckLength(); !whole) {
        return whole.failure();
    }
    result.wav = decoder.TakeWav();
    reportProgress(1);
    return result;
}

} // namespace

int AudioImporter::StoredRate(const std::string& codec, int sourceRate) {
    // Opus decodes at 48 kHz whatever was encoded; sounds here are at the CD rate.
    return codec == "opus" ? 44100 : sourceRate;
}

bool AudioImporter::IsStoredAsIs(const MediaSource& source) {
    const std::optional<WavFormat> format = WavFormat::Read(source.Head(kWavHeadBytes));
    return format && format->Is16BitPcm();
}

namespace {

// How long the pictures a boomerang of @p input's pictures turns at show, played @p speed times
// as fast; none for a file without pictures.
double TurnSeconds(AvInput& input, double speed) {
    const int index = input.FindStream(AVMEDIA_TYPE_VIDEO);
    if (index < 0) {
        return 0;
    }
    const AVStream& stream = *input.context()->streams[index];
    const AVRational rate = stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
    return FrameTimeline::PictureSeconds(rate.den > 0 ? av_q2d(rate) : 0, speed);
}

} // namespace

MediaResult<AudioImport> AudioImporter::Import(const std::filesystem::path& path,
                                               const AudioImportOptions& options,
                                               const AudioProgress& progress) {
    return MediaSource::OnFile(path,
                               [&](const MediaSource& source) { return Import(source, options, progress); });
}

MediaResult<AudioImport> AudioImporter::Import(const MediaSource& source, const AudioImportOptions& options,
                                               const AudioProgress& progress) {
    if (options.edit.IsNone() && !(options.shape && options.shapeStoredAsIs) && IsStoredAsIs(source)) {
        return MediaFailure(MediaError::StoredAsIs);
    }
    if (!(options.maxSeconds > 0) || options.maxSeconds > 24 * 3600) {
        return MediaFailure(MediaError::Internal, "the longest sound allowed is out of range");
    }
    std::atomic<bool> cancel{false};
    // The part done never goes back, though the demuxer may seek back in the file.
    double done = 0;
    const auto reportProgress = [&](double fraction) {
        done = std::max(done, std::clamp(fraction, 0.0, 1.0));
        if (progress && !progress(done)) {
            cancel = true;
        }
        return !cancel.load();
    };
    if (!reportProgress(0)) {
        return MediaFailure(MediaError::Cancelled);
    }

    MediaResult<std::unique_ptr<AvInput>> opened = AvInput::Open(source, &cancel);
    MediaResult<AudioImport> imported =
        opened ? ImportStream(**opened, source, options, reportProgress, cancel)
               : ImportWithVorbisFileOr(opened.failure(), source, options, reportProgress);
    if (!imported || (options.edit.IsNone() && !options.shape)) {
        return imported;
    }
    SoundSpan span = options.edit;
    if (span.boomerang && !(span.turnSeconds > 0) && opened) {
        span.turnSeconds = TurnSeconds(**opened, span.speed);
    }
    AudioReport& report = imported->report;
    if (report.sourceSeconds <= 0 && !report.cut) {
        report.sourceSeconds = report.Seconds();
    }
    SoundSpan kept = span;
    if (options.shape) {
        auto shaped = SoundShaper::Apply(imported->wav, span, *options.shape);
        if (!shaped) {
            return shaped.failure();
        }
        imported->wav = std::move(shaped->wav);
        kept = options.shape->SpanOf(span);
        report.shaped = true;
        report.loudnessBefore = shaped->before.loudness;
        report.loudnessAfter = shaped->after.loudness;
        report.truePeakAfter = shaped->after.truePeak;
        report.levelled = shaped->levelled;
        report.loudnessTarget = options.shape->loudness;
        report.fadeIn = options.shape->fadeIn;
        report.fadeOut = options.shape->fadeOut;
        report.offset = options.shape->offset;
        report.format = SoundShape::FormatName(options.shape->format);
        report.keepPitch = options.shape->keepPitch;
        report.resampled = report.resampled || shaped->sampleRate != report.sampleRate;
        report.downmixed = report.downmixed || shaped->channels < report.channels;
        report.sampleRate = shaped->sampleRate;
        report.channels = shaped->channels;
    } else {
        auto edited = SoundEdit::Apply(imported->wav, span);
        if (!edited) {
            return edited.failure();
        }
        imported->wav = std::move(*edited);
    }
    report.frames =
        (imported->wav.size() - WavWriter::kHeaderBytes) / (std::size_t{2} * std::max(report.channels, 1));
    if (kept.IsNone()) {
        return imported;
    }
    report.edited = true;
    report.keptStart = kept.start;
    report.keptEnd = kept.end
                         ? std::min(*kept.end, report.sourceSeconds > 0 ? report.sourceSeconds : *kept.end)
                         : report.sourceSeconds;
    report.speed = kept.speed;
    report.reversed = kept.reverse;
    report.boomerang = kept.boomerang;
    return imported;
}

} // namespace korvel::media
