#pragma once

#include <optional>
#include <span>
#include <vector>

#include "media/ClipEdit.h"
#include "media/FrameSource.h"
#include "media/MediaResult.h"
#include "media/RgbaImage.h"

namespace korvel::media {

/// A ClipEdit measured against the source it applies to: the span in the source's seconds, the
/// box of the upright picture kept, and the rules that place the kept pictures in time (speed,
/// reverse, boomerang) and draw the overlay. The importer, the picture at a time and the
/// estimate all go through it, so one edit gives the same pictures everywhere.
///
/// Times count from the source's first picture, as a player shows it.
class ClipEditPlan {
public:
    /// Measures @p edit against @p info (its first picture decoded, so that its size is known);
    /// @p maxSeconds is the span's length when the edit gives no end. Fails with
    /// MediaError::EditOutside when the span lies outside the clip or is empty, the crop falls
    /// outside the picture or the speed is out of range; the detail begins with the part of the
    /// edit at fault ("start", "end", "crop", "aspect" or "speed").
    static MediaResult<ClipEditPlan> Make(const ClipEdit& edit, double maxSeconds,
                                          const FrameSourceInfo& info);

    /// Seconds from the first picture to the span's start.
    double Start() const { return m_dStart; }
    /// The span's length in the source's seconds.
    double Length() const { return m_dLength; }
    double Speed() const { return m_dSpeed; }
    /// The span's playing time once sped up or slowed down.
    double PlayedSeconds() const { return m_dLength / m_dSpeed; }
    /// The seconds a picture starting @p sourceSeconds after the first picture plays at.
    double Played(double sourceSeconds) const { return (sourceSeconds - m_dStart) / m_dSpeed; }
    bool Reverse() const { return m_bReverse; }
    bool Boomerang() const { return m_bBoomerang; }
    /// Whether the frames must be held until the span is decoded (reverse or boomerang).
    bool HoldsFrames() const { return m_bReverse || m_bBoomerang; }
    /// The part of the upright picture kept; none when it is the whole picture.
    const std::optional<CropBox>& Crop() const { return m_crop; }
    /// The upright size of the part kept.
    int Width() const { return m_crop ? m_crop->width : m_nWidth; }
    int Height() const { return m_crop ? m_crop->height : m_nHeight; }

    /// The largest box of proportion @p aspect centred in a @p width x @p height picture.
    static CropBox CentredBox(int width, int height, Aspect aspect);

    /// Where a kept picture is rendered: the whole picture at renderWidth x renderHeight, of which
    /// the box at (left, top) of the stored size is kept.
    struct Render {
        int renderWidth = 0;
        int renderHeight = 0;
        int left = 0;
        int top = 0;
    };
    /// How to render the kept box at @p width x @p height.
    Render RenderFor(int width, int height) const;

    /// One frame as it is written: the kept frame at @p index, shown from @p position.
    struct Placed {
        int index = 0;
        int position = 0;
    };
    /// The order frames kept at @p positions (hundredths, rising, the first at 0) up to @p end
    /// are shown in: forwards, backwards, or forwards then back without the turning frames
    /// twice (reversed: backwards, then forwards). Each frame shows as long as it did;
    /// @p playedEnd is set to where the last one ends.
    static std::vector<Placed> Order(std::span<const int> positions, int end, bool reverse, bool boomerang,
                                     int& playedEnd);

    /// @p box of @p picture (which holds it) as a picture of its own.
    static RgbaImage Cut(const RgbaImage& picture, int left, int top, int width, int height);
    /// Draws @p overlay (of the same size, straight alpha) over @p picture.
    static void DrawOver(RgbaImage& picture, const RgbaImage& overlay);

private:
    double m_dStart = 0;
    double m_dLength = 0;
    double m_dSpeed = 1;
    bool m_bReverse = false;
    bool m_bBoomerang = false;
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::optional<CropBox> m_crop;
};

} // namespace korvel::media
