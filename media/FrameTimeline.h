#pragma once

#include <algorithm>
#include <optional>

namespace korvel::media {

/// Places a clip's pictures on the GIF's time grid: whole hundredths of a second, each frame
/// shown for at least a step of hundredths (5 or more: players wait 100 ms for shorter
/// delays, so a faster GIF plays slower). Frames are placed by their own timestamps, so
/// variable frame rates keep their timing, and every position is rounded from the picture's
/// time, never from the frame before, so rounding does not add up: the whole keeps the clip's
/// length to within a frame.
///
/// Pictures are offered in decode order. Each output frame starts at a position P and the next
/// one at P' = max(P + step, start of the next picture), showing the latest picture that has
/// started by then; a picture can only be known to be that one when the picture after it
/// arrives, so the timeline answers one picture late.
class FrameTimeline {
public:
    /// The least delay a frame is given, in hundredths: 20 frames a second at most.
    static constexpr int kLeastStep = 5;

    /// How long a stored picture of a clip at @p rate pictures a second, played @p speed times as
    /// fast, shows at the least step, in seconds: a slower clip keeps each picture's own length.
    static double PictureSeconds(double rate, double speed) {
        const double least = kLeastStep / 100.0;
        return rate > 0 && speed > 0 ? std::max(least, 1 / (rate * speed)) : least;
    }

    /// @p step: the least delay in hundredths (at least 5); @p limitSeconds: pictures starting
    /// at or after it (counted from the first picture) are not used.
    FrameTimeline(int step, double limitSeconds);

    struct Offer {
        /// The picture offered before this one becomes a frame at this position (hundredths).
        std::optional<int> emitPrevious;
        /// Whether this picture may still become a frame; when false it can be dropped.
        bool candidate = false;
        /// The picture starts at or after the limit: stop decoding.
        bool pastLimit = false;
    };

    /// A picture starting at @p seconds (the stream's own clock).
    Offer Add(double seconds);
    /// The clip ends at @p endSeconds (the stream's clock): the position of the last candidate,
    /// if it still makes a frame, and the end position (End()) is fixed.
    std::optional<int> Finish(double endSeconds);

    /// The position the last frame ends at, in hundredths (valid after Finish()).
    int End() const { return m_nEnd; }
    /// Whether pictures past the limit were left out.
    bool Cut() const { return m_bCut; }
    /// The first picture's time, which the positions count from.
    double Origin() const { return m_dOrigin; }
    /// How far the pictures offered have come, in seconds from the first (it never goes back).
    double Reached() const { return m_nLastStart / 100.0; }

private:
    int Position(double seconds) const;

    int m_nStep;
    double m_dLimit;
    double m_dOrigin = 0;
    bool m_bStarted = false;
    bool m_bCut = false;
    bool m_bHaveCandidate = false;
    int m_nLastEmitted = -1;     // position of the last frame given out, -1 before the first
    int m_nLastStart = 0;        // latest picture start seen (positions never go back)
    std::optional<int> m_target; // where the candidate will be placed
    int m_nEnd = 0;
};

} // namespace korvel::media
