#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "media/ClipPreview.h"
#include "media/FrameSource.h"

namespace korvel::media {

class ClipFrameSource;

/// Finds the picture that shows at a given time in a frame source, exactly: the source is moved
/// to the key picture before the time (a clip seeks; a GIF or an animated WebP, which cannot,
/// is opened again) and decoded on to the last picture that starts at or before it. A time a
/// little after the last one asked for decodes on from there without a seek, as playing does, and
/// the same time again costs nothing. Only the source's two decoded pictures and the last one
/// rendered are held.
class FrameSeeker {
public:
    /// Opens a fresh source, at its start.
    using Opener = std::function<MediaResult<std::unique_ptr<FrameSource>>()>;

    /// Opens the source through @p open and decodes its first picture.
    static MediaResult<std::unique_ptr<FrameSeeker>> Open(Opener open);

    FrameSeeker(const FrameSeeker&) = delete;
    FrameSeeker& operator=(const FrameSeeker&) = delete;
    ~FrameSeeker();

    const FrameSourceInfo& Info() const { return m_frames->Info(); }
    /// Whether the source seeks (a clip) rather than decoding again from its start.
    bool CanSeek() const { return m_pClip != nullptr; }
    /// Where the picture at @p seconds is decoded from, by the clip's index: the time of the key
    /// picture before it (as PictureAt's times); nothing when the index does not say.
    std::optional<double> KeyBefore(double seconds) const;
    /// When the first picture starts, in the stream's own time: time 0 of PictureAt.
    double FirstStart() const { return m_dFirst; }
    /// The picture showing @p seconds after the first one starts, at @p width x @p height.
    MediaResult<PreviewPicture> PictureAt(double seconds, int width, int height);

    /// Finds pictures decoded for thumbnails (FrameSource::DecodeForThumbnails).
    void DecodeForThumbnails() {
        m_bThumbnails = true;
        m_frames->DecodeForThumbnails();
    }

    /// How far past the picture shown a time may lie and still be decoded on to rather than
    /// sought: about the distance between key pictures in clips from phones and cameras.
    static constexpr double kDecodeOnSeconds = 1.5;

private:
    FrameSeeker(Opener open, std::unique_ptr<FrameSource> frames, double first);
    // Moves to the key picture at or before @p target (stream time) and decodes one picture.
    MediaStatus Reposition(double target);
    // Decodes on while the next picture starts at or before @p target.
    MediaStatus DecodeOn(double target);
    // Decodes the next picture into the slot after the current one.
    MediaStatus DecodeNext();

    Opener m_open;
    std::unique_ptr<FrameSource> m_frames;
    ClipFrameSource* m_pClip; ///< the source when it can seek
    bool m_bThumbnails = false;
    double m_dFirst;
    int m_nCurrent = 0; ///< the slot of the picture last answered
    double m_dCurrentStart = 0;
    bool m_bHaveNext = false; ///< the other slot holds the picture after it
    double m_dNextStart = 0;
    bool m_bAtEnd = false;
    // The current picture as last rendered, so that asking again does not render again.
    PreviewPicture m_rendered;
    bool m_bRendered = false;
};

} // namespace korvel::media
