#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "media/MediaProbe.h"
#include "media/MediaResult.h"
#include "media/RgbaImage.h"
#include "media/SoundSpan.h"

namespace korvel::media {

/// What a preview knows of its clip up front. Times are the clip's own, 0 at its first picture.
struct ClipPreviewInfo {
    int width = 0; ///< upright, square pixels
    int height = 0;
    double seconds = 0;   ///< from the first picture's start to the last one's end
    double frameRate = 0; ///< the average rate; 0 when not known
    bool sound = false;   ///< the file has a sound track
    int soundRate = 0;    ///< its stated rate and channels; 0 when not stated
    int soundChannels = 0;
    bool alpha = false;
    MediaKind kind = MediaKind::Unknown; ///< Clip, AnimatedPicture or Gif
};

/// One picture of the clip and the time it shows.
struct PreviewPicture {
    RgbaImage picture;
    double start = 0; ///< when it starts showing
    double end = 0;   ///< when the next one starts (the clip's end for the last)
};

/// Called with each filmstrip picture as it is made, on the thread that asked for them: its
/// index, the time it shows and the picture. Answers false to stop.
using FilmstripDelivery = std::function<bool(int index, double seconds, RgbaImage picture)>;

/// A clip or animated picture opened for the editor's preview. Pictures are decoded on demand
/// at the size asked for, never the whole clip: the picture at a time is found from the key
/// picture before it, and a time a little after the last one asked for decodes on from there, as
/// playing does.
///
/// PictureAt keeps the state of one decoder and is called from one thread at a time. Filmstrip,
/// Waveform and SoundWav each open a reader of their own, so they may run on other threads
/// meanwhile (a filmstrip and a waveform are made while the picture plays).
class ClipPreview {
public:
    virtual ~ClipPreview() = default;

    virtual const ClipPreviewInfo& Info() const = 0;
    /// The picture showing at @p seconds (clamped to the clip), at most @p maxSide pixels on its
    /// longer side.
    virtual MediaResult<PreviewPicture> PictureAt(double seconds, int maxSide) = 0;
    /// @p count pictures spread evenly along the clip (each in the middle of its share), at most
    /// @p maxSide pixels on the longer side, handed to @p deliver as each is made: parts of the
    /// clip may be made at once, so they come in no fixed order but the first before the last.
    virtual MediaStatus Filmstrip(int count, int maxSide, const FilmstripDelivery& deliver) const = 0;
    /// The sound's loudest sample in each of @p columns equal parts of the clip, 0 to 1; fails
    /// with NoSound for a clip without sound.
    virtual MediaResult<std::vector<float>> Waveform(int columns, const std::atomic<bool>* cancel) const = 0;
    /// The part of the sound in @p span as a 16-bit PCM WAV file, in step with the pictures: time
    /// 0 is the first picture's start, and sound missing there is silence.
    virtual MediaResult<std::vector<std::uint8_t>> SoundWav(const SoundSpan& span) const = 0;

    /// The longest sound SoundWav makes at once, before its speed.
    static constexpr double kMaxSoundSeconds = 120;
};

} // namespace korvel::media
