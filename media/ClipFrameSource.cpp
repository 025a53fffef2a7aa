/*
 * Turns one video stream of an input into timed, upright RGBA pictures through FFmpeg. Open picks
 * the stream, and OpenDecoder then fills the stream information and sets up the decoder. Decode
 * pulls pictures one at a time into one of two frame slots, and Render scales and turns whatever
 * the slot holds, so a slot must be decoded before it is rendered. Seeking moves the input and
 * empties the decoder, and the flags it sets tell the next Decode to resume reading and to restart
 * the running end time.
 */
#include "media/ClipFrameSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "media/AvField.h"
#include "platform/UsableCores.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

namespace korvel::media {

namespace {

// Decoder threads: enough to keep up with quantising on the other cores, few enough that the
// pictures each thread holds stay a small part of the memory a conversion takes.
constexpr int kMaxDecoderThreads = 4;
// Errors in a row from the decoder before the rest of the stream is given up.
constexpr int kMaxDecodeErrors = 64;

// Only the exact value "1" counts. The answer both selects the libvpx decoders and marks the clip
// as having alpha, which the stated pixel format alone may not show.
bool HasAlphaTag(const AVStream& stream) {
    const AVDictionaryEntry* entry = av_dict_get(stream.metadata, "alpha_mode", nullptr, 0);
    return entry && std::string(entry->value) == "1";
}

} // namespace

void ClipFrameSource::Geometry(const AVStream& stream, FrameSourceInfo& info) {
    const AVCodecParameters& par = *stream.codecpar;
    // A container may state any size; one below zero says nothing, as 0 does.
    const int storedWidth = std::max(0, par.width);
    const int storedHeight = std::max(0, par.height);
    info.storedWidth = storedWidth;
    info.storedHeight = storedHeight;
    // A display matrix is nine 32-bit integers. A shorter block is ignored, leaving the
    // orientation as it was, and the bytes are copied out because the side data is a plain byte
    // buffer.
    std::size_t size = 0;
    const std::uint8_t* matrix = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (matrix && size >= 9 * sizeof(std::int32_t)) {
        std::int32_t values[9];
        std::memcpy(values, matrix, sizeof values);
        info.orientation = Orientation::FromDisplayMatrix(std::span<const std::int32_t, 9>(values));
    }
    // Non-square pixels widen (or narrow) the picture as shown.
    AVRational sar =
        stream.sample_aspect_ratio.num > 0 ? stream.sample_aspect_ratio : par.sample_aspect_ratio;
    double width = storedWidth;
    // The ratio applies to the stored width, before any turn: 720 stored pixels at 16:15 are shown
    // as 768. A missing or square ratio leaves the width alone, and the result never rounds down
    // to 0.
    if (storedWidth > 0 && sar.num > 0 && sar.den > 0 && sar.num != sar.den) {
        width = std::max(1.0, std::round(storedWidth * double(sar.num) / sar.den));
    }
    // Capped while still a double, since an extreme ratio could give a width that does not fit an
    // int.
    const int shownWidth = static_cast<int>(std::min(width, 65535.0));
    // Sides are swapped after the pixel ratio is applied, so a 1920 x 1080 stream with square
    // pixels and a quarter turn reports 1080 x 1920.
    info.width = info.orientation.SwapsSides() ? storedHeight : shownWidth;
    info.height = info.orientation.SwapsSides() ? shownWidth : storedHeight;
}

MediaResult<std::unique_ptr<FrameSource>> ClipFrameSource::Open(const MediaSource& source,
                                                                const DecodeLimits& limits,
                                                                const std::atomic<bool>* cancel) {
    auto input = AvInput::Open(source, cancel);
    if (!input) {
        return input.failure();
    }
    const int stream = (*input)->FindStream(AVMEDIA_TYPE_VIDEO);
    if (stream < 0) {
        return MediaFailure(MediaError::NoPictures);
    }
    // The object owns the input from here on, so when OpenDecoder fails halfway the destructor
    // frees whatever was already allocated.
    std::unique_ptr<ClipFrameSource> clip(new ClipFrameSource(std::move(*input), stream, limits, cancel));
    if (MediaStatus status = clip->OpenDecoder(); !status) {
        return status.failure();
    }
    return std::unique_ptr<FrameSource>(std::move(clip));
}

// The stream pointer is read through m_input, not the moved-from parameter, which relies on
// m_input being declared before m_pStream. The stream belongs to the input's context and lives
// only as long as it.
ClipFrameSource::ClipFrameSource(std::unique_ptr<AvInput> input, int stream, const DecodeLimits& limits,
                                 const std::atomic<bool>* cancel)
    : m_input(std::move(input)), m_nStream(stream), m_pStream(m_input->context()->streams[stream]),
      m_limits(limits), m_pCancel(cancel) {}

// Runs before m_input is destroyed, so the decoder goes first. The FFmpeg free functions accept
// pointers that are still null, as after a failed open.
ClipFrameSource::~ClipFrameSource() {
    avcodec_free_context(&m_pDecoder);
    av_packet_free(&m_pPacket);
    av_frame_free(&m_frames[0]);
    av_frame_free(&m_frames[1]);
}

MediaStatus ClipFrameSource::OpenDecoder() {
    const AVCodecParameters& par = *m_pStream->codecpar;
    Geometry(*m_pStream, m_info);
    // Widened before multiplying, so that two large stated sides cannot overflow an int. The
    // limits are checked here, before a decoder is allocated.
    const std::int64_t pixels = std::int64_t{par.width} * par.height;
    if (par.width > m_limits.maxSide || par.height > m_limits.maxSide || pixels > m_limits.maxPixels) {
        return MediaFailure(MediaError::TooLarge,
                            std::to_string(par.width) + " x " + std::to_string(par.height));
    }
    // If either side is missing both are set to 0, and a width of 0 is what tells Decode to take
    // the size from the first picture.
    if (par.width <= 0 || par.height <= 0) {
        // Some containers leave the size to the first picture; the decoder's own limit applies.
        m_info.width = m_info.height = 0;
    }
    const AVCodecID codecId = AvField::CodecId(par);
    const AVCodec* codec = nullptr;
    if (HasAlphaTag(*m_pStream) && codecId == AV_CODEC_ID_VP9) {
        codec = avcodec_find_decoder_by_name("libvpx-vp9");
    } else if (HasAlphaTag(*m_pStream) && codecId == AV_CODEC_ID_VP8) {
        codec = avcodec_find_decoder_by_name("libvpx");
    }
    // Also reached when the build of FFmpeg has no libvpx decoder: the clip then opens with the
    // default decoder for its codec.
    if (!codec) {
        codec = avcodec_find_decoder(codecId);
    }
    if (!codec) {
        return MediaFailure(MediaError::UnsupportedCodec, avcodec_get_name(codecId));
    }
    m_info.codec = avcodec_get_name(codecId);
    m_info.container = m_input->FormatName();
    m_info.alpha = HasAlphaTag(*m_pStream);
    if (const auto format = AvField::PixelFormat(par.format)) {
        if (const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(*format)) {
            m_info.alpha = m_info.alpha || (d->flags & AV_PIX_FMT_FLAG_ALPHA);
        }
    }
    // The stream's own length is preferred and counts in the stream's time base; the container's
    // counts in AV_TIME_BASE units. With neither, the seconds stay at their default.
    if (m_pStream->duration > 0 && m_pStream->duration != AV_NOPTS_VALUE) {
        m_info.seconds = double(m_pStream->duration) * av_q2d(m_pStream->time_base);
    } else if (m_input->context()->duration > 0) {
        m_info.seconds = double(m_input->context()->duration) / AV_TIME_BASE;
    }
    if (m_pStream->avg_frame_rate.num > 0 && m_pStream->avg_frame_rate.den > 0) {
        m_info.frameRate = av_q2d(m_pStream->avg_frame_rate);
    }
    if (m_pStream->nb_frames > 0 && m_pStream->nb_frames <= std::numeric_limits<int>::max()) {
        m_info.pictures = static_cast<int>(m_pStream->nb_frames);
    }

    m_pDecoder = avcodec_alloc_context3(codec);
    m_pPacket = av_packet_alloc();
    m_frames[0] = av_frame_alloc();
    m_frames[1] = av_frame_alloc();
    if (!m_pDecoder || !m_pPacket || !m_frames[0] || !m_frames[1]) {
        return MediaFailure(MediaError::Internal, "out of memory");
    }
    int rc = avcodec_parameters_to_context(m_pDecoder, &par);
    if (rc < 0) {
        return MediaFailure(MediaError::DecodeFailed, AvInput::ErrorText(rc));
    }
    m_pDecoder->pkt_timebase = m_pStream->time_base;
    // Gives the decoder the same pixel limit, so it can refuse an oversized picture itself instead
    // of Decode finding out afterwards.
    m_pDecoder->max_pixels = m_limits.maxPixels;
    // A caller's positive thread count is capped too: asking for 12 gives 4. Otherwise the usable
    // cores decide, between 1 and 4.
    m_pDecoder->thread_count =
        m_limits.decoderThreads > 0
            ? std::min(m_limits.decoderThreads, kMaxDecoderThreads)
            : static_cast<int>(std::clamp(UsableCores::Count(), 1u, unsigned{kMaxDecoderThreads}));
    rc = avcodec_open2(m_pDecoder, codec, nullptr);
    if (rc < 0) {
        return MediaFailure(MediaError::UnsupportedCodec,
                            std::string(codec->name) + ": " + AvInput::ErrorText(rc));
    }
    return {};
}

// Tries the average rate, then FFmpeg's guessed base rate; 25/1 gives 0.04 s. Rates above 1000 a
// second are passed over as implausible, and with no usable rate a picture is taken to last a
// tenth of a second.
double ClipFrameSource::DefaultDuration() const {
    for (const AVRational rate : {m_pStream->avg_frame_rate, m_pStream->r_frame_rate}) {
        if (rate.num > 0 && rate.den > 0 && av_q2d(rate) <= 1000) {
            return 1 / av_q2d(rate);
        }
    }
    return 0.1;
}

// Asks the decoder for a picture first and reads another packet only when it wants more input.
// True means the slot holds a new picture and start its time on the stream's clock; false means no
// more pictures, including after too many errors, when Damaged() tells the difference.
MediaResult<bool> ClipFrameSource::Decode(int slot, double& start) {
    // Only the lowest bit picks the frame, so a caller that alternates slots keeps the previous
    // picture while the next is decoded.
    AVFrame* frame = m_frames[slot & 1];
    int errors = 0;
    for (;;) {
        if (m_pCancel && m_pCancel->load()) {
            return MediaFailure(MediaError::Cancelled);
        }
        int rc = avcodec_receive_frame(m_pDecoder, frame);
        if (rc == 0) {
            // Checked for each picture, because a stream may change size midway or may not have
            // stated one.
            if (std::int64_t{frame->width} * frame->height > m_limits.maxPixels ||
                frame->width > m_limits.maxSide || frame->height > m_limits.maxSide) {
                return MediaFailure(MediaError::TooLarge,
                                    std::to_string(frame->width) + " x " + std::to_string(frame->height));
            }
            ++m_nDecoded;
            const double timeBase = av_q2d(m_pStream->time_base);
            const std::int64_t ts = frame->best_effort_timestamp;
            if (ts != AV_NOPTS_VALUE) {
                start = double(ts) * timeBase;
            } else {
                // A picture without a timestamp follows on from the end of the one before; the
                // very first starts at 0.
                start = m_nDecoded == 1 ? 0 : m_dEnd;
            }
            const double duration =
                frame->pkt_duration > 0 ? double(frame->pkt_duration) * timeBase : DefaultDuration();
            if (m_nDecoded == 1) {
                m_dFirstStart = start;
            }
            m_dLastStart = start;
            // The end normally only grows, so a picture with an early timestamp cannot pull it
            // back. After a seek it starts anew: with the end at 5.0, seeking back to a 0.04 s
            // picture at 2.0 gives 2.04, where the plain maximum would stay at 5.0.
            m_dEnd = std::max(m_nDecoded == 1 || m_bSeeked ? start : m_dEnd, start + duration);
            m_bSeeked = false;
            if (m_info.width == 0) {
                m_info.storedWidth = frame->width;
                m_info.storedHeight = frame->height;
                m_info.width = m_info.orientation.SwapsSides() ? frame->height : frame->width;
                m_info.height = m_info.orientation.SwapsSides() ? frame->width : frame->height;
            }
            return true;
        }
        if (rc == AVERROR_EOF) {
            // Pictures that end well before the length the container states were cut off.
            const double decoded = m_nDecoded > 0 ? m_dEnd - m_dFirstStart : 0;
            if (AvInput::EndsShort(decoded, m_input->StatedSeconds(m_nStream), DefaultDuration())) {
                m_bDamaged = true;
            }
            return false;
        }
        if (rc != AVERROR(EAGAIN)) {
            m_bDamaged = true;
            // The count is local to this call, so it starts from 0 with each picture asked for.
            // Failed packets below add to the same count.
            if (++errors > kMaxDecodeErrors) {
                return false;
            }
            continue;
        }
        // The input has already ended, so no packet could satisfy the decoder; reading on would
        // loop without end.
        if (m_bFlushing) {
            return false;
        }
        rc = av_read_frame(m_input->context(), m_pPacket);
        if (rc < 0) {
            // A cancelled read also comes back as an error, so the cancel flag is looked at before
            // the clip is marked as damaged.
            if (m_pCancel && m_pCancel->load()) {
                return MediaFailure(MediaError::Cancelled);
            }
            if (rc != AVERROR_EOF) {
                m_bDamaged = true;
            }
            // A null packet tells the decoder that the input is over, so it hands out the pictures
            // it still holds back for reordering or in its threads. They come through the receive
            // call above.
            m_bFlushing = true;
            avcodec_send_packet(m_pDecoder, nullptr);
            continue;
        }
        if (m_pPacket->stream_index == m_nStream) {
            // Packets timed before the target may drop pictures nothing depends on; with a target
            // of 10.0 s one at 9.96 s may be skipped and one at 10.0 s is decoded. A packet
            // without a time is decoded in full. Thumbnail mode is left out, since this would undo
            // its own skip setting.
            if (m_skipBefore && !m_bThumbnails) {
                // Frame threads take the setting with each packet.
                const bool runUp = m_pPacket->pts != AV_NOPTS_VALUE &&
                                   double(m_pPacket->pts) * av_q2d(m_pStream->time_base) < *m_skipBefore;
                m_pDecoder->skip_frame = runUp ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
            }
            rc = avcodec_send_packet(m_pDecoder, m_pPacket);
            if (rc < 0 && rc != AVERROR(EAGAIN)) {
                m_bDamaged = true;
                if (++errors > kMaxDecodeErrors) {
                    av_packet_unref(m_pPacket);
                    return false;
                }
            }
        }
        // Reached for packets of other streams as well, which are dropped here unread.
        av_packet_unref(m_pPacket);
    }
}

// False means the seek could not be done, which is not a failure: the decoder is left untouched
// and can go on from where it was.
MediaResult<bool> ClipFrameSource::SeekBefore(double seconds) {
    const double timeBase = av_q2d(m_pStream->time_base);
    if (!(timeBase > 0) || !std::isfinite(seconds)) {
        return false;
    }
    // The clamp keeps the conversion to a 64-bit integer in range, at a size where doubles still
    // hold whole numbers exactly. Rounding down keeps the target at or before the time asked for,
    // also below 0, where a plain cast would round up.
    const double ticks = std::clamp(seconds / timeBase, -9e15, 9e15);
    const int rc = av_seek_frame(m_input->context(), m_nStream, static_cast<std::int64_t>(std::floor(ticks)),
                                 AVSEEK_FLAG_BACKWARD);
    if (rc < 0) {
        if (m_pCancel && m_pCancel->load()) {
            return MediaFailure(MediaError::Cancelled);
        }
        return false;
    }
    // Drops pictures from the old position and lets the decoder take packets again after an
    // end-of-input null packet. Clearing m_bFlushing goes with it: otherwise Decode would stop at
    // the first request for input.
    avcodec_flush_buffers(m_pDecoder);
    m_bFlushing = false;
    m_bSeeked = true;
    return true;
}

// Only looks up the index, moving neither input nor decoder. It rounds to ticks just as SeekBefore
// does, so both aim at the same place.
std::optional<double> ClipFrameSource::KeyBefore(double seconds) const {
    const double timeBase = av_q2d(m_pStream->time_base);
    if (!(timeBase > 0) || !std::isfinite(seconds)) {
        return std::nullopt;
    }
    const auto ticks = static_cast<std::int64_t>(std::floor(std::clamp(seconds / timeBase, -9e15, 9e15)));
    const int entry = av_index_search_timestamp(m_pStream, ticks, AVSEEK_FLAG_BACKWARD);
    const AVIndexEntry* key = entry >= 0 ? avformat_index_get_entry(m_pStream, entry) : nullptr;
    if (!key || !(key->flags & AVINDEX_KEYFRAME)) {
        return std::nullopt;
    }
    return double(key->timestamp) * timeBase;
}

// The flag keeps Decode from resetting skip_frame with each packet. As unreferenced pictures are
// left out, the one found for a time may be a neighbour of the exact one.
void ClipFrameSource::DecodeForThumbnails() {
    m_bThumbnails = true;
    m_pDecoder->skip_frame = AVDISCARD_NONREF;
    // Without the deblocking filter too: its lack shows as blocks at full size, and in a picture
    // scaled to a thumbnail hardly at all (above 50 dB against the filtered picture's thumbnail).
    m_pDecoder->skip_loop_filter = AVDISCARD_ALL;
}

// The size is that of the upright result. For a quarter turn, 360 x 640 is scaled as 640 x 360
// into m_stored and then turned.
MediaStatus ClipFrameSource::Render(int slot, int width, int height, RgbaImage& out) {
    const AVFrame& frame = *m_frames[slot & 1];
    const Orientation& orientation = m_info.orientation;
    if (orientation.IsUpright()) {
        return m_scaler.Scale(frame, width, height, out);
    }
    // Scale as stored, then turn: the turn then moves the fewest pixels.
    const int storedWidth = orientation.SwapsSides() ? height : width;
    const int storedHeight = orientation.SwapsSides() ? width : height;
    if (MediaStatus status = m_scaler.Scale(frame, storedWidth, storedHeight, m_stored); !status) {
        return status;
    }
    out = orientation.Apply(m_stored);
    return {};
}

} // namespace korvel::media
