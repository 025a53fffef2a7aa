#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include <QColor>
#include <QImage>

#include "picture/AnimationFrame.h"

namespace korvel {

/// Composes an animation's frames on a canvas, one drawing step at a time: the frame's area saved
/// for GifDisposal::RestorePrevious, the frame drawn over the canvas (its transparent pixels
/// leave what is there), then its disposal and the clear at every wrap-around. The player's
/// worker and `korvel frames` both drive it, so what the tool writes is what playback shows.
///
/// It either walks a list of frames it is given (Begin, DrawCurrent, Advance) or is handed the
/// frames one at a time by a player that decodes them as it goes (BeginWith, Draw, Leave); both
/// take the same steps.
///
/// Not thread-safe: the player calls it under its canvas lock.
class FrameComposer {
public:
    /// @p frames and @p canvas are borrowed and must outlive the composer.
    FrameComposer(const std::vector<AnimationFrame>& frames, QImage& canvas, QColor background);
    /// Without a list: only the steps that take their frame. @p canvas must outlive the composer.
    FrameComposer(QImage& canvas, QColor background);

    /// How long a frame stays: 100 ms for delays of 0 to 4 hundredths and for frames without a
    /// control extension, otherwise the delay.
    static std::chrono::milliseconds FrameWait(std::uint32_t delay);

    int CurrentFrame() const { return m_nCurrentFrame; }
    const AnimationFrame& Current() const { return (*m_pFrames)[static_cast<std::size_t>(m_nCurrentFrame)]; }

    /// Starts a run: the current frame's disposal once, which puts back an area that an earlier,
    /// stopped run saved.
    void Begin() { BeginWith(Current()); }
    /// Saves the area under the current frame when its disposal asks for that, then draws it.
    void DrawCurrent() { Draw(Current()); }
    /// Disposes of the current frame and moves to the next; after the last, back to the first
    /// over a canvas cleared to the background colour.
    void Advance();
    /// Back to the first frame without touching the canvas (a stop).
    void Rewind() { m_nCurrentFrame = 0; }
    /// Forgets a saved area (the canvas it belonged to is gone).
    void DropSavedArea() { m_saved = QImage(); }

    /// Begin for a run whose first frame is @p first.
    void BeginWith(const AnimationFrame& first) { Dispose(first); }
    /// DrawCurrent for @p frame.
    void Draw(const AnimationFrame& frame);
    /// Advance from @p frame: its disposal, and the clear when the next frame starts a new pass.
    void Leave(const AnimationFrame& frame, bool wrapsAround);

private:
    void Dispose(const AnimationFrame& frame);

    const std::vector<AnimationFrame>* m_pFrames = nullptr;
    QImage& m_canvas;
    QColor m_backgroundColor;
    QImage m_saved;
    int m_nCurrentFrame = 0;
};

} // namespace korvel
