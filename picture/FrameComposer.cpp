/*
 * Paints frames onto a borrowed canvas in two alternating steps: Draw puts a frame on, Leave takes
 * it off as its disposal asks. The area saved by Draw waits in m_saved until Dispose puts it back.
 */
#include "picture/FrameComposer.h"

#include <QPainter>

#include "picture/GifStream.h"

namespace korvel {

FrameComposer::FrameComposer(const std::vector<AnimationFrame>& frames, QImage& canvas, QColor background)
    : m_pFrames(&frames), m_canvas(canvas), m_backgroundColor(background) {}

FrameComposer::FrameComposer(QImage& canvas, QColor background)
    : m_canvas(canvas), m_backgroundColor(background) {}

std::chrono::milliseconds FrameComposer::FrameWait(std::uint32_t delay) {
    // Widened to 64 bits first so the product cannot wrap; a shown delay of 7 gives 70 ms.
    return std::chrono::milliseconds(std::uint64_t{GifFrameInfo::ShownDelay(delay)} * 10);
}

void FrameComposer::Draw(const AnimationFrame& f) {
    const QRect area(f.left, f.top, f.width, f.height);
    // Copied before painting, or the save would already contain this frame.
    if (f.disposal == GifDisposal::RestorePrevious) {
        m_saved = m_canvas.copy(area);
    }
    if (f.picture.isNull() || area.isEmpty()) {
        return;
    }
    QPainter painter(&m_canvas);
    painter.drawImage(area, f.picture, f.picture.rect());
}

void FrameComposer::Advance() {
    // With a single frame, 0 + 1 == 1, so each call wraps.
    const bool wrapsAround = m_nCurrentFrame + 1 == static_cast<int>(m_pFrames->size());
    Leave(Current(), wrapsAround);
    m_nCurrentFrame = wrapsAround ? 0 : m_nCurrentFrame + 1;
}

void FrameComposer::Leave(const AnimationFrame& frame, bool wrapsAround) {
    Dispose(frame);
    if (wrapsAround) {
        m_canvas.fill(m_backgroundColor);
    }
}

// RestoreBackground fills the frame's area with the background colour, RestorePrevious puts back
// what was under it; the other methods leave the frame in place.
void FrameComposer::Dispose(const AnimationFrame& frame) {
    const QRect area(frame.left, frame.top, frame.width, frame.height);
    if (frame.disposal == GifDisposal::RestoreBackground) {
        QPainter painter(&m_canvas);
        painter.fillRect(area, m_backgroundColor);
    } else if (frame.disposal == GifDisposal::RestorePrevious && !m_saved.isNull()) {
        QPainter painter(&m_canvas);
        // Source mode overwrites: by default, transparent saved pixels would let the frame show
        // through.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(area.topLeft(), m_saved);
        // Dropped once used, so a later Dispose cannot restore stale pixels.
        m_saved = QImage();
    }
}

} // namespace korvel
