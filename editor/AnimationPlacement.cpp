#include "editor/AnimationPlacement.h"

#include <algorithm>
#include <cstdint>

namespace korvel {

namespace {

// The room the frame leaves below the animation, which a wider one keeps on its right as well.
int EdgeMargin(QMargins frameMargins) {
    return std::max(0, AnimationPlacement::kFrameExtraHeight - AnimationPlacement::kPosition.y() -
                           frameMargins.top() - frameMargins.bottom());
}

QSize FrameFor(QSize shown, QMargins frameMargins) {
    const int holding = AnimationPlacement::kPosition.x() + shown.width() + EdgeMargin(frameMargins) +
                        frameMargins.left() + frameMargins.right();
    return {std::max(AnimationPlacement::kFrameWidth, holding),
            shown.height() + AnimationPlacement::kFrameExtraHeight};
}

} // namespace

AnimationPlacement::Result AnimationPlacement::Place(QSize animation, QSize room, QMargins frameMargins) {
    QSize shown = animation;
    const QSize frame = FrameFor(shown, frameMargins);
    const bool bounded = room.width() > 0 && room.height() > 0;
    if (bounded && !animation.isEmpty() && (frame.width() > room.width() || frame.height() > room.height())) {
        // The most the room leaves the animation itself, across and down (a frame narrower than
        // 391 pixels is never made, whatever the room).
        const std::int64_t widest = std::max(1, room.width() - kPosition.x() - EdgeMargin(frameMargins) -
                                                    frameMargins.left() - frameMargins.right());
        const std::int64_t tallest = std::max(1, room.height() - kFrameExtraHeight);
        const std::int64_t width = animation.width();
        const std::int64_t height = animation.height();
        // One scale for both keeps the proportions: the tighter of the two bounds, rounded down
        // so that the frame stays within the room.
        if (width > widest || height > tallest) {
            if (widest * height <= tallest * width) {
                shown = QSize(int(widest), int(std::max<std::int64_t>(1, height * widest / width)));
            } else {
                shown = QSize(int(std::max<std::int64_t>(1, width * tallest / height)), int(tallest));
            }
        }
    }
    return {QRect(kPosition, shown), FrameFor(shown, frameMargins)};
}

} // namespace korvel
