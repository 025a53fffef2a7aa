#pragma once

#include <cstring>
#include <optional>
#include <type_traits>

extern "C" {
#include <libavcodec/codec_par.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libavutil/samplefmt.h>
}

namespace korvel::media {

/// The enum-typed fields of FFmpeg's structures, read as the integers they hold and checked
/// against the values their enums name. Decoders and demuxers fill some of them straight from
/// the file's bytes (a ProRes frame header's colour matrix, say), so a damaged or crafted file
/// can put any number there, and loading a number outside an enum's range as that enum is
/// undefined behaviour. The importer reads such fields only through here.
class AvField {
public:
    /// The number in @p field, read without loading it as its enum type.
    template <typename Enum> static int Raw(const Enum& field) {
        static_assert(std::is_enum_v<Enum>);
        std::underlying_type_t<Enum> value{};
        std::memcpy(&value, &field, sizeof value);
        return static_cast<int>(value);
    }

    /// The frame's colour matrix; unspecified when it names none.
    static AVColorSpace ColourSpace(const AVFrame& frame);
    /// The frame's range; unspecified when it names none.
    static AVColorRange ColourRange(const AVFrame& frame);
    /// A frame's or a stream's picture format (an int in FFmpeg's structures), or nullopt.
    static std::optional<AVPixelFormat> PixelFormat(int format);
    /// A frame's sample format (an int in FFmpeg's structures), or nullopt.
    static std::optional<AVSampleFormat> SampleFormat(int format);
    /// The stream's kind; unknown when it names none.
    static AVMediaType MediaType(const AVCodecParameters& par);
    /// The stream's codec; none when the number is past FFmpeg's codecs.
    static AVCodecID CodecId(const AVCodecParameters& par);
    /// Whether the layout leaves its channels unnamed (an order that names none counts as that).
    static bool UnnamedChannels(const AVChannelLayout& layout);
};

} // namespace korvel::media
