/*
 * Tells what a file holds from its content, cheapest test first. Sniff looks only at the first
 * bytes and settles GIF, WAV and still pictures; Probe returns at once for those. An animated WebP
 * is read whole and inspected by its own reader, and what remains goes to FFmpeg's demuxers, with
 * a Vorbis reader as fallback. The kind from Sniff is carried along and corrected at the end by
 * the streams really found.
 */
#include "media/MediaProbe.h"

#include <algorithm>
#include <cstring>

#include "media/AvField.h"
#include "media/AvInput.h"
#include "media/ClipFrameSource.h"
#include "media/VorbisFileReader.h"
#include "media/WebPFrameSource.h"
#include "picture/PictureSignature.h"

namespace korvel::media {

namespace {

// The length test comes first, so a short file simply does not match: a form type at offset 8
// needs at least 12 bytes.
bool StartsWith(std::span<const std::uint8_t> bytes, std::size_t offset, const char* text) {
    const std::size_t n = std::strlen(text);
    return bytes.size() >= offset + n && std::memcmp(bytes.data() + offset, text, n) == 0;
}

// Reads a little-endian number whatever the machine's byte order. There is no bounds check: the
// caller must make sure that at + 4 bytes exist.
std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

// RIFF container: "RIFF" (or "RIFX", "RF64"), 4-byte length, form type ("WAVE", "WEBP").
bool IsRiff(std::span<const std::uint8_t> b, const char* form) {
    return (StartsWith(b, 0, "RIFF") || StartsWith(b, 0, "RIFX") || StartsWith(b, 0, "RF64")) &&
           StartsWith(b, 8, form);
}

// BMP: "BM", file size (4), two reserved 16-bit words, pixel offset (4), then the info header's
// own size (4), one of the sizes the format's versions use. The two letters alone are too weak.
bool IsBmp(std::span<const std::uint8_t> b) {
    // 18 bytes are the 14 of the file header plus the 4 of the size field read below, which Le32
    // does not check itself.
    if (!StartsWith(b, 0, "BM") || b.size() < 18) {
        return false;
    }
    // Bytes 28 00 00 00 (hex) at offset 14 give 40, one of the accepted sizes.
    const std::uint32_t header = Le32(b, 14);
    return header == 12 || header == 40 || header == 52 || header == 56 || header == 64 || header == 108 ||
           header == 124;
}

bool IsWebP(std::span<const std::uint8_t> b) {
    return IsRiff(b, "WEBP");
}

} // namespace

const char* MediaKindName(MediaKind kind) {
    // There is no default case, so a compiler that checks switches over enums can point out a kind
    // added without a name.
    switch (kind) {
    case MediaKind::Gif:
        return "GIF";
    case MediaKind::Wav:
        return "WAV sound";
    case MediaKind::StillPicture:
        return "still picture";
    case MediaKind::Clip:
        return "clip";
    case MediaKind::AnimatedPicture:
        return "animated picture";
    case MediaKind::Sound:
        return "sound";
    case MediaKind::Unknown:
        break;
    }
    return "unknown";
}

// Unknown is no verdict here, only a sign that the signature did not settle it. The animation
// checks see just the bytes passed in, so the caller should give kHeadBytes of them where the file
// has that many.
MediaKind MediaProbe::Sniff(std::span<const std::uint8_t> b) {
    static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    static constexpr std::uint8_t kJpeg[3] = {0xFF, 0xD8, 0xFF};
    if (StartsWith(b, 0, "GIF")) {
        return MediaKind::Gif;
    }
    if (IsRiff(b, "WAVE")) {
        return MediaKind::Wav;
    }
    // "VP8 " and "VP8L" WebP files, and PNGs without an animation chunk, are single pictures.
    if (IsWebP(b)) {
        return IsAnimatedWebP(b) ? MediaKind::AnimatedPicture : MediaKind::StillPicture;
    }
    if (b.size() >= 8 && std::memcmp(b.data(), kPng, 8) == 0) {
        return IsAnimatedPng(b) ? MediaKind::AnimatedPicture : MediaKind::StillPicture;
    }
    if ((b.size() >= 3 && std::memcmp(b.data(), kJpeg, 3) == 0) || IsBmp(b)) {
        return MediaKind::StillPicture;
    }
    return MediaKind::Unknown;
}

MediaResult<MediaInfo> MediaProbe::Probe(const MediaSource& source) {
    const std::vector<std::uint8_t> head = source.Head(kHeadBytes);
    // Head gives nothing for a failed read as well as for an empty file; the size tells them
    // apart. An empty file goes on as Unknown.
    if (head.empty() && source.Size() > 0) {
        return MediaFailure(MediaError::Unreadable, "read error");
    }
    MediaInfo info;
    info.kind = Sniff(head);
    switch (info.kind) {
    case MediaKind::Gif:
        info.container = "gif";
        return info;
    case MediaKind::Wav:
        info.container = "wav";
        return info;
    case MediaKind::StillPicture:
        return info;
    default:
        break;
    }
    // Only WebP takes this way; an animated PNG goes on to the demuxers. Inspect needs the whole
    // file in memory, hence the limit on ReadAll.
    if (info.kind == MediaKind::AnimatedPicture && IsWebP(head)) {
        auto bytes = source.ReadAll(DecodeLimits{}.maxInMemoryBytes);
        if (!bytes) {
            return bytes.failure();
        }
        auto webp = WebPFrameSource::Inspect(*bytes);
        if (!webp) {
            // The signature promised an animation but the content does not bear it out. That is an
            // answer about the file, not a failure to read it.
            info.kind = MediaKind::Unknown;
            return info;
        }
        info.container = "webp";
        info.videoCodec = "webp";
        info.hasPictures = true;
        info.width = webp->width;
        info.height = webp->height;
        info.seconds = webp->seconds;
        return info;
    }

    auto input = AvInput::Open(source);
    if (!input) {
        const MediaError error = input.failure().error();
        // A read error must be reported as such. Going on would turn it into Unknown, as if the
        // content had been looked at.
        if (error == MediaError::Unreadable) {
            return input.failure();
        }
        // Ogg Vorbis files whose headers FFmpeg refuses: the sound importer reads them with
        // libvorbisfile.
        if (const auto vorbis = VorbisFileReader::Open(source)) {
            info.kind = MediaKind::Sound;
            info.container = "ogg";
            info.hasSound = true;
            info.audioCodec = "vorbis";
            // Guards the division. 441000 samples at a rate of 44100 give 10 seconds; without a
            // rate the length stays 0, meaning not stated.
            if ((*vorbis)->FirstRate() > 0) {
                info.seconds = static_cast<double>((*vorbis)->StatedSamples()) / (*vorbis)->FirstRate();
            }
            return info;
        }
        // An animated picture its demuxer refuses (too large, cut off) is one all the same: the
        // importer then says what is wrong with it.
        if (info.kind != MediaKind::AnimatedPicture ||
            (error != MediaError::TooLarge && error != MediaError::Incomplete)) {
            info.kind = MediaKind::Unknown;
        }
        return info;
    }
    const AVFormatContext& context = *(*input)->context();
    info.container = (*input)->FormatName();
    // FFmpeg counts the duration in units of 1/AV_TIME_BASE second, so 2500000 becomes 2.5. Its
    // mark for an unknown duration is negative and fails this test, which leaves 0.
    if (context.duration > 0) {
        info.seconds = double(context.duration) / AV_TIME_BASE;
    }
    if (const int video = (*input)->FindStream(AVMEDIA_TYPE_VIDEO); video >= 0) {
        const AVStream& stream = *context.streams[video];
        // Geometry works out the size as shown, which can differ from the coded size in the
        // stream's parameters.
        FrameSourceInfo geometry;
        ClipFrameSource::Geometry(stream, geometry);
        info.hasPictures = true;
        info.width = geometry.width;
        info.height = geometry.height;
        info.videoCodec = avcodec_get_name(AvField::CodecId(*stream.codecpar));
    }
    if (const int audio = (*input)->FindStream(AVMEDIA_TYPE_AUDIO); audio >= 0) {
        info.hasSound = true;
        const AVCodecParameters& par = *context.streams[audio]->codecpar;
        info.audioCodec = avcodec_get_name(AvField::CodecId(par));
        // Negative values become 0, which MediaInfo uses for "not stated".
        info.soundRate = std::max(0, par.sample_rate);
        info.soundChannels = std::max(0, par.ch_layout.nb_channels);
    }
    // Sniff gave either AnimatedPicture or Unknown for what gets here. Unknown is decided by the
    // streams, pictures before sound: a file with both is a Clip. AnimatedPicture is kept, but
    // only if a picture stream was found.
    if (info.kind != MediaKind::AnimatedPicture) {
        info.kind = info.hasPictures ? MediaKind::Clip
                    : info.hasSound  ? MediaKind::Sound
                                     : MediaKind::Unknown;
    } else if (!info.hasPictures) {
        info.kind = MediaKind::Unknown;
    }
    return info;
}

} // namespace korvel::media
