#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "media/MediaResult.h"
#include "media/MediaSource.h"

namespace korvel::media {

/// What a file holds, told by its content, never by its name.
enum class MediaKind {
    Unknown,         ///< nothing the importer reads
    Gif,             ///< a GIF: stored as it is
    Wav,             ///< a WAV sound in any encoding: stored as it is
    StillPicture,    ///< a single picture (BMP, JPEG, PNG, still WebP): the program's own business
    Clip,            ///< a video file (it may also carry sound)
    AnimatedPicture, ///< an animated WebP or APNG
    Sound,           ///< a sound file without pictures
};

/// A short name for @p kind ("clip", "animated picture", ...).
const char* MediaKindName(MediaKind kind);

/// What a probe found.
struct MediaInfo {
    MediaKind kind = MediaKind::Unknown;
    std::string container; ///< "mov", "matroska", "ogg", "webp", ...; empty when unknown
    bool hasPictures = false;
    bool hasSound = false;
    int width = 0; ///< the pictures' size as shown (upright, square pixels)
    int height = 0;
    double seconds = 0;     ///< the stated length; 0 when not stated
    std::string videoCodec; ///< FFmpeg's short codec names, "h264", "aac", ...
    std::string audioCodec;
    int soundRate = 0; ///< the sound track's stated rate and channels; 0 when not stated
    int soundChannels = 0;
};

/// Tells what a file is: a GIF or WAV to store as it is, a still picture, a clip, an animated
/// picture, a sound, or none of these.
class MediaProbe {
public:
    /// Looks at the signature, then asks the demuxers. Fails only when the source cannot be read;
    /// anything unrecognised is MediaKind::Unknown.
    static MediaResult<MediaInfo> Probe(const MediaSource& source);

    /// The signature check alone over the first bytes (kHeadBytes are enough): Gif, Wav,
    /// StillPicture and AnimatedPicture (WebP, APNG) are told here; Unknown means "ask the
    /// demuxers".
    static MediaKind Sniff(std::span<const std::uint8_t> head);
    static constexpr std::size_t kHeadBytes = 64 * 1024;
};

} // namespace korvel::media
