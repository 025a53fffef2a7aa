#pragma once

#include <span>

#include "media/MediaResult.h"
#include "media/RgbaImage.h"

extern "C" {
#include <libavutil/frame.h>
}

struct SwsContext;

namespace korvel::media {

/// Scales decoded pictures to RGBA with libswscale, told each picture's colour space and range
/// (BT.709 HD clips shift hue visibly when read as BT.601, swscale's default, and full-range
/// pictures lose contrast when read as limited range). A picture with alpha is scaled
/// premultiplied, so that the colour of transparent pixels does not bleed into the edges.
class FrameScaler {
public:
    FrameScaler() = default;
    FrameScaler(const FrameScaler&) = delete;
    FrameScaler& operator=(const FrameScaler&) = delete;
    ~FrameScaler();

    /// @p frame at @p width x @p height into @p out (resized as needed).
    MediaStatus Scale(const AVFrame& frame, int width, int height, RgbaImage& out);

    /// The swscale colour space for a stream's; one not stated is BT.709 for HD sizes (720
    /// lines or more, or 1280 columns) and BT.601 below, as players assume.
    static int SwsColourSpace(int avColourSpace, int width, int height);
    /// Allocates @p frames as RGBA pictures of @p width x @p height, for a source that decodes
    /// into memory of its own (a GIF's or an animated WebP's canvas) and hands it on as frames.
    static MediaStatus AllocateRgba(std::span<AVFrame*> frames, int width, int height);

private:
    MediaStatus Convert(SwsContext*& context, const std::uint8_t* const* planes, const int* strides,
                        int format, int srcWidth, int srcHeight, int colourSpace, bool fullRange,
                        RgbaImage& out);

    SwsContext* m_pConvert = nullptr;
    SwsContext* m_pResize = nullptr;
    RgbaImage m_full;
};

} // namespace korvel::media
