#pragma once

#include <QColor>
#include <QImage>
#include <chrono>
#include <cstdint>
#include <vector>

#include "picture/AnimationFrame.h"

namespace korvel {

/// Composes an animation's frames on a canvas, one drawing step at a time: the frame's area saved
/// for GifDisposal::RestorePrevious, the frame drawn over the canvas (its transparent pixels
/// leave what is there), then its disposal and the clear at every wrap-around. The player's
/// worker and `korvel frames` both drive it, so what the tool writes is what playback shows.
///
/// Not thread-safe: the player calls it under its canvas lock.
class FrameComposer {
public:
    /// @p frames and @p canvas are borrowed and must outlive the composer.
    FrameComposer(const std::vector<AnimationFrame>& frames, QImage& canvas, QColor background);

    /// How long a frame stays: 100 ms for delays of 0 to 4 hundredths and for frames without a
    /// control extension, otherwise the delay.
    static std::chrono::milliseconds FrameWait(std::uint32_t delay);

    int CurrentFrame() const { return m_nCurrentFrame; }
    const AnimationFrame& Current() const { return m_frames[static_cast<std::size_t>(m_nCurrentFrame)]; }

    /// Starts a run: the current frame's disposal once, which puts back an area that an earlier,
    /// stopped run saved.
    void Begin();
    /// Saves the area under the current frame when its disposal asks for that, then draws it.
    void DrawCurrent();
    /// Disposes of the current frame and moves to the next; after the last, back to the first
    /// over a canvas cleared to the background colour.
    void Advance();
    /// Back to the first frame without touching the canvas (a stop).
    void Rewind() { m_nCurrentFrame = 0; }
    /// Forgets a saved area (the canvas it belonged to is gone).
    void DropSavedArea() { m_saved = QImage(); }

private:
    void Dispose(const AnimationFrame& frame);

    const std::vector<AnimationFrame>& m_frames;
    QImage& m_canvas;
    QColor m_backgroundColor;
    QImage m_saved;
    int m_nCurrentFrame = 0;
};

} // namespace korvel
