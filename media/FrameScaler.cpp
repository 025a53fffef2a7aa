/*
 * Turns decoded frames into RGBA pictures of a requested size. Scale settles the source's plain
 * format, range and colour matrix, then calls Convert once, or twice with premultiplied alpha in
 * between when a picture with alpha changes size. Convert does the swscale work with a context
 * that is kept from frame to frame, and the two-step path also reuses m_full. Because of that
 * shared state, one instance can run only one Scale at a time.
 */
#include "media/FrameScaler.h"

#include "media/AvField.h"

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace korvel::media {

namespace {

// Bicubic for quality; full chroma resolution on output so that colour edges stay sharp.
constexpr int kScaleFlags = SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT;

// The "j" formats are full-range formats of old; swscale wants the plain format and the range.
AVPixelFormat PlainFormat(AVPixelFormat format, bool& fullRange) {
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        fullRange = true;
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        fullRange = true;
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        fullRange = true;
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        fullRange = true;
        return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
        fullRange = true;
        return AV_PIX_FMT_YUV411P;
    // The flag is raised for the "j" formats and never lowered, so a range already found to be
    // full stays full here.
    default:
        return format;
    }
}

// Adding 127 before dividing rounds to the nearest level: 200 at alpha 128 becomes (25600 + 127) /
// 255 = 100.
void Premultiply(RgbaImage& image) {
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        const unsigned a = image.pixels[i + 3];
        for (std::size_t c = 0; c < 3; ++c) {
            image.pixels[i + c] = static_cast<std::uint8_t>((image.pixels[i + c] * a + 127) / 255);
        }
    }
}

// Rounding costs a little on the way back: 100 at alpha 128 gives (25500 + 64) / 128 = 199 where
// 200 went in. Pixels with alpha 0 become black, which also avoids dividing by zero.
void Unpremultiply(RgbaImage& image) {
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        const unsigned a = image.pixels[i + 3];
        for (std::size_t c = 0; c < 3; ++c) {
            const unsigned v = a == 0 ? 0 : (image.pixels[i + c] * 255 + a / 2) / a;
            // Bicubic overshoot can leave a colour above its alpha: 130 at alpha 128 comes to 259,
            // which would wrap to 3 in a byte without the clamp.
            image.pixels[i + c] = static_cast<std::uint8_t>(v > 255 ? 255 : v);
        }
    }
}

} // namespace

FrameScaler::~FrameScaler() {
    sws_freeContext(m_pConvert);
    sws_freeContext(m_pResize);
}

// Overwrites the pointers it is given, so they must not own frames on entry. On failure nothing is
// freed: the frames made so far, including one whose buffer failed, stay in the span for the
// caller to free.
MediaStatus FrameScaler::AllocateRgba(std::span<AVFrame*> frames, int width, int height) {
    for (AVFrame*& frame : frames) {
        frame = av_frame_alloc();
        if (!frame) {
            return MediaFailure(MediaError::Internal, "out of memory");
        }
        frame->format = AV_PIX_FMT_RGBA;
        frame->width = width;
        frame->height = height;
        if (av_frame_get_buffer(frame, 0) < 0) {
            return MediaFailure(MediaError::Internal, "out of memory");
        }
    }
    return {};
}

int FrameScaler::SwsColourSpace(int avColourSpace, int width, int height) {
    switch (avColourSpace) {
    case AVCOL_SPC_BT709:
        return SWS_CS_ITU709;
    case AVCOL_SPC_FCC:
        return SWS_CS_FCC;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        return SWS_CS_ITU601;
    case AVCOL_SPC_SMPTE240M:
        return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return SWS_CS_BT2020;
    default:
        // Either side is enough: a wide 1280x544 picture counts as HD by its width, while 720x576
        // does not.
        return height >= 720 || width >= 1280 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

MediaStatus FrameScaler::Scale(const AVFrame& frame, int width, int height, RgbaImage& out) {
    if (width <= 0 || height <= 0 || frame.width <= 0 || frame.height <= 0) {
        return MediaFailure(MediaError::Internal, "empty picture");
    }
    // A format that cannot be read becomes AV_PIX_FMT_NONE, which has no descriptor, so it ends in
    // the same failure as an unknown one.
    const std::optional<AVPixelFormat> stored = AvField::PixelFormat(frame.format);
    bool fullRange = AvField::ColourRange(frame) == AVCOL_RANGE_JPEG;
    const AVPixelFormat format = stored ? PlainFormat(*stored, fullRange) : AV_PIX_FMT_NONE;
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    if (!descriptor) {
        return MediaFailure(MediaError::UnsupportedCodec, "unknown pixel format");
    }
    // The size that decides an unstated colour space is the source's, not the output's, so a small
    // preview of an HD clip is still read as BT.709.
    const int colourSpace = SwsColourSpace(AvField::ColourSpace(frame), frame.width, frame.height);
    const bool alpha = (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
    const bool resize = width != frame.width || height != frame.height;
    // Without a resize no neighbouring pixels are blended, so alpha needs no premultiplying and
    // one conversion is enough.
    if (!alpha || !resize) {
        out.width = width;
        out.height = height;
        out.pixels.resize(out.stride() * std::size_t(height));
        return Convert(m_pConvert, frame.data, frame.linesize, format, frame.width, frame.height, colourSpace,
                       fullRange, out);
    }
    // With alpha: to RGBA at full size, premultiply, resize, and take the alpha out again.
    m_full.width = frame.width;
    m_full.height = frame.height;
    m_full.pixels.resize(m_full.stride() * std::size_t(frame.height));
    if (MediaStatus status = Convert(m_pConvert, frame.data, frame.linesize, format, frame.width,
                                     frame.height, colourSpace, fullRange, m_full);
        !status) {
        return status;
    }
    Premultiply(m_full);
    out.width = width;
    out.height = height;
    out.pixels.resize(out.stride() * std::size_t(height));
    const std::uint8_t* planes[4] = {m_full.pixels.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {static_cast<int>(m_full.stride()), 0, 0, 0};
    // The input is RGB by now, so Convert skips the colour space setup and the last two source
    // arguments have no effect. Using m_pResize keeps the two steps from replacing each other's
    // cached context on every frame.
    if (MediaStatus status = Convert(m_pResize, planes, strides, AV_PIX_FMT_RGBA, m_full.width, m_full.height,
                                     SWS_CS_DEFAULT, true, out);
        !status) {
        return status;
    }
    Unpremultiply(out);
    return {};
}

MediaStatus FrameScaler::Convert(SwsContext*& context, const std::uint8_t* const* planes, const int* strides,
                                 int format, int srcWidth, int srcHeight, int colourSpace, bool fullRange,
                                 RgbaImage& out) {
    // Returns the same context while sizes and formats match, and otherwise frees it and makes a
    // new one, so the result must be stored back through the reference for the destructor to free
    // the right one.
    context =
        sws_getCachedContext(context, srcWidth, srcHeight, static_cast<AVPixelFormat>(format), out.width,
                             out.height, AV_PIX_FMT_RGBA, kScaleFlags, nullptr, nullptr, nullptr);
    if (!context) {
        return MediaFailure(MediaError::UnsupportedCodec, "pictures in a form that cannot be converted");
    }
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    // Colour space and range are not among the things the cached context is matched on, so they
    // are set on every call; a reused context would otherwise keep the previous frame's.
    if (descriptor && !(descriptor->flags & AV_PIX_FMT_FLAG_RGB)) {
        // Output is full-range RGB; the source's matrix and range are what the stream says.
        sws_setColorspaceDetails(context, sws_getCoefficients(colourSpace), fullRange ? 1 : 0,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    }
    std::uint8_t* dst[4] = {out.pixels.data(), nullptr, nullptr, nullptr};
    const int dstStrides[4] = {static_cast<int>(out.stride()), 0, 0, 0};
    const int rows = sws_scale(context, planes, strides, 0, srcHeight, dst, dstStrides);
    // The whole source goes in as one slice, so a complete conversion returns exactly the output's
    // height.
    if (rows != out.height) {
        return MediaFailure(MediaError::Internal, "the pictures could not be scaled");
    }
    return {};
}

} // namespace korvel::media
