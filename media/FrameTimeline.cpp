#include "media/FrameTimeline.h"

#include <algorithm>
#include <cmath>

namespace korvel::media {

FrameTimeline::FrameTimeline(int step, double limitSeconds)
    : m_nStep(std::max(step, kLeastStep)), m_dLimit(limitSeconds) {}

int FrameTimeline::Position(double seconds) const {
    const double hundredths = std::round((seconds - m_dOrigin) * 100);
    return static_cast<int>(std::clamp(hundredths, 0.0, 1e9));
}

FrameTimeline::Offer FrameTimeline::Add(double seconds) {
    Offer offer;
    if (!std::isfinite(seconds)) {
        seconds = m_dOrigin + m_nLastStart / 100.0;
    }
    if (!m_bStarted) {
        m_bStarted = true;
        m_dOrigin = seconds;
        m_target = 0;
        m_bHaveCandidate = true;
        offer.candidate = true;
        return offer;
    }
    if (seconds - m_dOrigin >= m_dLimit) {
        m_bCut = true;
        offer.pastLimit = true;
        return offer;
    }
    // Pictures out of order (or with repeated times) count as starting with the one before.
    const int start = std::max(Position(seconds), m_nLastStart);
    m_nLastStart = start;
    if (!m_target) {
        m_target = std::max(m_nLastEmitted + m_nStep, start);
    }
    if (start <= *m_target) {
        // Later than the candidate and still started by the target: it takes the candidate's place.
        offer.candidate = true;
        return offer;
    }
    // The candidate is the latest picture started by the target: it becomes the frame there,
    // and this picture, the first after it, sets the next target.
    offer.emitPrevious = *m_target;
    m_nLastEmitted = *m_target;
    m_target = std::max(m_nLastEmitted + m_nStep, start);
    offer.candidate = true;
    return offer;
}

std::optional<int> FrameTimeline::Finish(double endSeconds) {
    if (!m_bStarted) {
        m_nEnd = 0;
        return std::nullopt;
    }
    double end = std::isfinite(endSeconds) ? endSeconds - m_dOrigin : 0;
    end = std::min(end, m_dLimit);
    m_nEnd = std::max(static_cast<int>(std::clamp(std::round(end * 100), 0.0, 1e9)), m_nLastStart);
    std::optional<int> last;
    if (m_bHaveCandidate && m_target) {
        // The last candidate makes a frame only if it would show for a whole step; otherwise the
        // frame before it lasts to the end.
        if (m_nLastEmitted < 0 || m_nEnd - *m_target >= kLeastStep) {
            last = *m_target;
            m_nLastEmitted = *m_target;
        }
    }
    m_nEnd = std::max(m_nEnd, m_nLastEmitted + kLeastStep);
    m_target.reset();
    m_bHaveCandidate = false;
    return last;
}

} // namespace korvel::media
