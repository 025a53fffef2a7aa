/*
 * Checks where AnimationPlacement::Place puts an animation in the form and how large the frame
 * around it becomes. Each row gives an animation, the room on screen and the frame margins; the
 * result carries the animation's rectangle and the frame size, which are compared with worked
 * figures. No window is opened.
 */
#include <gtest/gtest.h>

#include "editor/AnimationPlacement.h"
#include "support/QtPrinters.h"

namespace korvel {
namespace {

// A frame with a 24-pixel caption and 4-pixel borders leaves 160 - 120 - 28 = 12 pixels below
// the animation; a wide one keeps those 12 on its right too.
TEST(AnimationPlacement, WideAnimationsWidenTheFrameAndTooLargeOnesAreShownScaled) {
    // With these margins a frame is 50 pixels wider than its animation (30 left, 12 right, 8 of
    // borders) and 160 higher, but at least 391 wide: 342 gives 392. In a room of 1000 x 800 that
    // leaves 950 x 640, so 100 x 900 becomes 71 x 640.
    const QMargins margins(4, 24, 4, 4);
    const QSize room(1000, 800);
    const struct {
        const char* what;
        QSize animation;
        QSize room;
        QSize shown;
        QSize frame;
    } cases[] = {
        {"a small one", {64, 48}, room, {64, 48}, {391, 208}},
        {"as wide as the frame holds", {341, 48}, room, {341, 48}, {391, 208}},
        {"a pixel wider", {342, 48}, room, {342, 48}, {392, 208}},
        {"480 wide", {480, 120}, room, {480, 120}, {530, 280}},
        {"as large as the room holds", {950, 640}, room, {950, 640}, {1000, 800}},
        {"too tall", {100, 900}, room, {71, 640}, {391, 800}},
        {"too wide", {2000, 100}, room, {950, 47}, {1000, 207}},
        {"too wide and too tall, height bound", {1600, 1200}, room, {853, 640}, {903, 800}},
        {"too wide and too tall, width bound", {1900, 700}, room, {950, 350}, {1000, 510}},
        {"no bound", {2000, 100}, {}, {2000, 100}, {2050, 260}},
        {"a room narrower than the form", {64, 48}, {300, 600}, {64, 48}, {391, 208}},
        {"a one-pixel-high strip", {4000, 1}, room, {950, 1}, {1000, 161}},
        {"nothing loaded", {0, 0}, room, {0, 0}, {391, 160}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const AnimationPlacement::Result placed = AnimationPlacement::Place(c.animation, c.room, margins);
        EXPECT_EQ(placed.control, QRect(QPoint(30, 120), c.shown));
        EXPECT_EQ(placed.frame, c.frame);
        // Rows without a bound, or with a room narrower than the 391-pixel form, are left out:
        // there the frame may exceed the room.
        if (c.room.isValid() && c.room.width() >= 391) {
            EXPECT_LE(placed.frame.width(), c.room.width());
            EXPECT_LE(placed.frame.height(), c.room.height());
        }
    }
}

TEST(AnimationPlacement, WithoutCaptionOrBordersTheFrameIsTheOriginal) {
    // 391 x (h + 160) whatever the height, as long as the animation fits across.
    for (const int height : {1, 48, 300, 700}) {
        // A default QSize is invalid, which stands for no bound, so even 700 pixels of height stay
        // unscaled.
        const auto placed = AnimationPlacement::Place(QSize(120, height), QSize(), QMargins());
        EXPECT_EQ(placed.frame, QSize(391, height + 160)) << height;
        EXPECT_EQ(placed.control, QRect(30, 120, 120, height));
    }
}

} // namespace
} // namespace korvel
