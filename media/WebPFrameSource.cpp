/*
 * Gives the pictures of an animated WebP one by one as RGBA. Open loads the file, takes its
 * properties from Inspect, checks the canvas and only then creates the decoder and two picture
 * buffers. Each Decode call advances the animation by one picture and copies it into one of the
 * buffers; Render scales a buffer without advancing, so a picture can be rendered until Decode
 * writes to its slot again.
 */
#include "media/WebPFrameSource.h"

#include <cstring>

#include <webp/demux.h>

namespace korvel::media {

// Walks the frame headers with the demuxer, adding up durations in milliseconds, so nothing is
// decompressed. Alpha is reported when either the file's flags or a single frame has it.
MediaResult<FrameSourceInfo> WebPFrameSource::Inspect(std::span<const std::uint8_t> bytes, int* frameCount) {
    const WebPData data{bytes.data(), bytes.size()};
    WebPDemuxer* demuxer = WebPDemux(&data);
    if (!demuxer) {
        return MediaFailure(MediaError::DecodeFailed, "not a readable WebP file");
    }
    FrameSourceInfo info;
    info.width = info.storedWidth = static_cast<int>(WebPDemuxGetI(demuxer, WEBP_FF_CANVAS_WIDTH));
    info.height = info.storedHeight = static_cast<int>(WebPDemuxGetI(demuxer, WEBP_FF_CANVAS_HEIGHT));
    const std::uint32_t flags = WebPDemuxGetI(demuxer, WEBP_FF_FORMAT_FLAGS);
    info.alpha = (flags & ALPHA_FLAG) != 0;
    info.codec = "webp";
    info.container = "webp";
    int count = 0;
    int milliseconds = 0;
    WebPIterator it;
    // Frame numbers start at 1, as 0 would ask for the last frame.
    if (WebPDemuxGetFrame(demuxer, 1, &it)) {
        do {
            ++count;
            milliseconds += it.duration;
            info.alpha = info.alpha || it.has_alpha;
        } while (WebPDemuxNextFrame(&it));
        WebPDemuxReleaseIterator(&it);
    }
    WebPDemuxDelete(demuxer);
    info.seconds = milliseconds / 1000.0;
    info.pictures = count;
    if (frameCount) {
        *frameCount = count;
    }
    return info;
}

MediaResult<std::unique_ptr<FrameSource>> WebPFrameSource::Open(const MediaSource& source,
                                                                const DecodeLimits& limits,
                                                                const std::atomic<bool>* cancel) {
    auto bytes = source.ReadAll(limits.maxInMemoryBytes);
    if (!bytes) {
        return bytes.failure();
    }
    std::unique_ptr<WebPFrameSource> webp(new WebPFrameSource());
    // The decoder reads from these bytes without copying them, so they must stay in place,
    // unchanged, for as long as it lives.
    webp->m_bytes = std::move(*bytes);
    webp->m_pCancel = cancel;
    auto info = Inspect(webp->m_bytes, &webp->m_nFrameCount);
    if (!info) {
        return info.failure();
    }
    webp->m_info = *info;
    // The decoder allocates the canvas at once: check its size first.
    const std::int64_t pixels = std::int64_t{info->width} * info->height;
    if (info->width <= 0 || info->height <= 0) {
        return MediaFailure(MediaError::NoFrames);
    }
    if (info->width > limits.maxSide || info->height > limits.maxSide || pixels > limits.maxPixels) {
        return MediaFailure(MediaError::TooLarge,
                            std::to_string(info->width) + " x " + std::to_string(info->height));
    }
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) {
        return MediaFailure(MediaError::Internal, "libwebp version mismatch");
    }
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const WebPData data{webp->m_bytes.data(), webp->m_bytes.size()};
    webp->m_pDecoder = WebPAnimDecoderNew(&data, &options);
    if (!webp->m_pDecoder) {
        return MediaFailure(MediaError::DecodeFailed, "not a readable WebP file");
    }
    if (MediaStatus frames = FrameScaler::AllocateRgba(webp->m_frames, info->width, info->height); !frames) {
        return frames.failure();
    }
    return std::unique_ptr<FrameSource>(std::move(webp));
}

// Also runs when Open gives up halfway, with the decoder or the frames still null. The decoder
// goes here, before the member bytes it reads from are destroyed.
WebPFrameSource::~WebPFrameSource() {
    if (m_pDecoder) {
        WebPAnimDecoderDelete(m_pDecoder);
    }
    av_frame_free(&m_frames[0]);
    av_frame_free(&m_frames[1]);
}

// Answers false at the end of the animation and leaves start untouched then. Cancelling is noticed
// only between pictures.
MediaResult<bool> WebPFrameSource::Decode(int slot, double& start) {
    if (m_pCancel && m_pCancel->load()) {
        return MediaFailure(MediaError::Cancelled);
    }
    if (!WebPAnimDecoderHasMoreFrames(m_pDecoder)) {
        return false;
    }
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(m_pDecoder, &canvas, &timestamp)) {
        // A damaged picture ends the animation; the ones before it stand.
        m_bDamaged = true;
        return false;
    }
    // The timestamp is the picture's end; it starts where the one before it ended.
    start = m_dEnd;
    m_dEnd = timestamp / 1000.0;
    AVFrame* frame = m_frames[slot & 1];
    const std::size_t row = std::size_t(m_info.width) * 4;
    // The canvas belongs to the decoder, which reuses it for the next picture, hence the copy. It
    // goes row by row because the frame's rows may be padded beyond width * 4 bytes.
    for (int y = 0; y < m_info.height; ++y) {
        std::memcpy(frame->data[0] + std::size_t(y) * std::size_t(frame->linesize[0]),
                    canvas + std::size_t(y) * row, row);
    }
    return true;
}

// Needs an earlier successful Decode into the same slot; only the slot's lowest bit counts, so
// slots 0 and 2 share a buffer.
MediaStatus WebPFrameSource::Render(int slot, int width, int height, RgbaImage& out) {
    return m_scaler.Scale(*m_frames[slot & 1], width, height, out);
}

} // namespace korvel::media
