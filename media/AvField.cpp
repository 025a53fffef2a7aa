/*
 * Reads enum fields of FFmpeg's structures as plain integers and turns them into enum values only
 * after a range check. Numbers out of range become the enum's "unspecified", "unknown" or "none"
 * value, or nullopt for the two formats.
 */
#include "media/AvField.h"

namespace korvel::media {

namespace {

/// @p value as @p Enum when it is one of the first @p count values, else @p fallback.
template <typename Enum> Enum InRange(int value, int count, Enum fallback) {
    // The check must come before the cast; count itself is already out of range.
    return value >= 0 && value < count ? static_cast<Enum>(value) : fallback;
}

} // namespace

AVColorSpace AvField::ColourSpace(const AVFrame& frame) {
    return InRange(Raw(frame.colorspace), AVCOL_SPC_NB, AVCOL_SPC_UNSPECIFIED);
}

AVColorRange AvField::ColourRange(const AVFrame& frame) {
    return InRange(Raw(frame.color_range), AVCOL_RANGE_NB, AVCOL_RANGE_UNSPECIFIED);
}

std::optional<AVPixelFormat> AvField::PixelFormat(int format) {
    // FFmpeg's "no format" is -1, so it gives nullopt too.
    if (format < 0 || format >= AV_PIX_FMT_NB) {
        return std::nullopt;
    }
    return static_cast<AVPixelFormat>(format);
}

std::optional<AVSampleFormat> AvField::SampleFormat(int format) {
    if (format < 0 || format >= AV_SAMPLE_FMT_NB) {
        return std::nullopt;
    }
    return static_cast<AVSampleFormat>(format);
}

AVMediaType AvField::MediaType(const AVCodecParameters& par) {
    return InRange(Raw(par.codec_type), AVMEDIA_TYPE_NB, AVMEDIA_TYPE_UNKNOWN);
}

AVCodecID AvField::CodecId(const AVCodecParameters& par) {
    // The bound is exclusive, so the 1 added lets the last id through. Ids are not contiguous: a
    // number in a gap between them passes as well.
    return InRange(Raw(par.codec_id), AV_CODEC_ID_WRAPPED_AVFRAME + 1, AV_CODEC_ID_NONE);
}

bool AvField::UnnamedChannels(const AVChannelLayout& layout) {
    const int order = Raw(layout.order);
    return order != AV_CHANNEL_ORDER_NATIVE && order != AV_CHANNEL_ORDER_CUSTOM &&
           order != AV_CHANNEL_ORDER_AMBISONIC;
}

} // namespace korvel::media
