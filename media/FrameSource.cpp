/*
 * Chooses a decoder from the file's first bytes and returns that decoder's own Open() result,
 * handing it the limits and cancel flag unchanged.
 */
#include "media/FrameSource.h"

#include <algorithm>

#include "media/ClipFrameSource.h"
#include "media/GifFrameSource.h"
#include "media/MediaProbe.h"
#include "media/WebPFrameSource.h"

namespace korvel::media {

MediaResult<std::unique_ptr<FrameSource>>
FrameSource::Open(const MediaSource& source, const DecodeLimits& limits, const std::atomic<bool>* cancel) {
    const std::vector<std::uint8_t> head = source.Head(MediaProbe::kHeadBytes);
    // Only a source with a size counts as unreadable here; one of size 0 goes on to Sniff() with
    // an empty head.
    if (head.empty() && source.Size() > 0) {
        return MediaFailure(MediaError::Unreadable, "read error");
    }
    switch (MediaProbe::Sniff(head)) {
    case MediaKind::Gif:
        // The import takes a GIF this far only when it is beyond a bound or edited.
        return GifFrameSource::Open(source, limits, cancel);
    case MediaKind::Wav:
        return MediaFailure(MediaError::NoPictures);
    case MediaKind::StillPicture:
        return MediaFailure(MediaError::StillPicture);
    case MediaKind::AnimatedPicture:
        // RIFF keeps its form type in bytes 8 to 11, so a shorter head must not be compared.
        if (head.size() >= 12 && std::equal(head.begin() + 8, head.begin() + 12, "WEBP")) {
            return WebPFrameSource::Open(source, limits, cancel);
        }
        // Other animations, such as APNG, share the clip decoder with unrecognised kinds.
        break;
    default:
        break;
    }
    return ClipFrameSource::Open(source, limits, cancel);
}

} // namespace korvel::media
