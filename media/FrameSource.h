#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "media/MediaResult.h"
#include "media/MediaSource.h"
#include "media/Orientation.h"
#include "media/RgbaImage.h"

namespace korvel::media {

/// Bounds on what a decode may take, so that a hostile or absurd file fails cleanly instead of
/// taking all memory or all night.
struct DecodeLimits {
    std::int64_t maxPixels = 40'000'000;         ///< pixels of one source picture (8K is 33 million)
    int maxSide = 16384;                         ///< pixels on a side
    int maxFrames = 5000;                        ///< frames the GIF keeps (a fast clip decodes more)
    std::uint64_t maxInMemoryBytes = 256u << 20; ///< files that must be read whole (animated WebP)
    /// Pictures decoded beyond maxFrames for each second of the clip they cover: a stream whose
    /// pictures do not move on in time is stopped, and a clip of 1000 fps is not.
    int maxPicturesPerSecond = 1000;
    /// Threads a clip's decoder may run; 0: as many as the cores allow, up to a few.
    int decoderThreads = 0;
};

/// What a frame source decodes: its pictures' upright size and what else is known up front.
struct FrameSourceInfo {
    int width = 0; ///< as shown: upright, square pixels
    int height = 0;
    int storedWidth = 0; ///< as decoded
    int storedHeight = 0;
    Orientation orientation;
    double seconds = 0;   ///< the stated length, 0 when not stated
    double frameRate = 0; ///< the stated average rate, 0 when not stated
    int pictures = 0;     ///< the stated count of pictures, 0 when not stated
    bool alpha = false;   ///< the pictures carry an alpha channel
    std::string codec;    ///< "h264", "vp9", "webp", ...
    std::string container;
};

/// Decodes a clip's or animated picture's pictures in order, two at a time: Decode() fills one of
/// two slots, so that a caller can look at the next picture's time before it decides to keep the
/// one before, and Render() converts a slot to an upright RGBA picture of any size only for the
/// pictures that are kept.
class FrameSource {
public:
    /// The source that decodes @p source's pictures, chosen by its first bytes: a GIF, an animated
    /// WebP, or a clip or APNG through FFmpeg. A WAV or a still picture has no pictures to give.
    /// @p cancel, when set, makes a read give up.
    static MediaResult<std::unique_ptr<FrameSource>>
    Open(const MediaSource& source, const DecodeLimits& limits, const std::atomic<bool>* cancel = nullptr);

    virtual ~FrameSource() = default;

    virtual const FrameSourceInfo& Info() const = 0;

    /// Decodes the next picture into @p slot (0 or 1) and sets @p start to its start time in
    /// seconds. Answers false at the end. A damaged stream ends early (see Damaged()).
    virtual MediaResult<bool> Decode(int slot, double& start) = 0;
    /// Moves decoding to the key picture at or before @p seconds (the stream's clock), so that
    /// the next Decode() gives it or a picture before it. Answers false when the source cannot
    /// seek: decoding then goes on where it was.
    virtual MediaResult<bool> SeekBefore(double seconds) {
        (void)seconds;
        return false;
    }
    /// From now on decodes for small pictures (a filmstrip's): only the pictures others are
    /// predicted from, where the format has others, so that each picture given is within a few
    /// of the one that would show, and without filters whose work does not show once scaled
    /// down. Far less work. Sources whose pictures all count do nothing.
    virtual void DecodeForThumbnails() {}
    /// The start of the key picture at or before @p seconds (the stream's clock), where a seek
    /// there would begin decoding; nothing when the source does not know.
    virtual std::optional<double> KeyBefore(double seconds) const {
        (void)seconds;
        return std::nullopt;
    }
    /// From now on the pictures starting before @p seconds (the stream's clock) that no other
    /// picture is predicted from are not decoded, where the format has such pictures: a run-up to
    /// a time decodes only what the pictures from there on need, and those come out exactly as
    /// they would otherwise. Sources whose pictures all count do nothing.
    virtual void SkipUnreferencedBefore(double seconds) { (void)seconds; }
    /// When the last decoded picture ends, in seconds (its start plus its duration).
    virtual double End() const = 0;
    /// Whether part of the data could not be read or decoded.
    virtual bool Damaged() const = 0;
    /// The picture in @p slot, scaled to @p width x @p height (an upright size), colours
    /// converted to sRGB as the stream's colour space and range say.
    virtual MediaStatus Render(int slot, int width, int height, RgbaImage& out) = 0;
};

} // namespace korvel::media
