/*
 * Checks how picture start times in seconds become frame positions in hundredths of a second, with
 * a smallest step between frames and a limit on total length. Place drives a FrameTimeline the way
 * its calls must be ordered: Add for each start until the limit is passed, then Finish, then End
 * and Cut. Steady makes evenly spaced start times, and the tests compare the resulting positions,
 * delays and end.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "media/FrameTimeline.h"

namespace korvel::media {
namespace {

struct Placed {
    std::vector<int> positions; // hundredths; each frame lasts until the next one, the last until end
    int end = 0;
    bool cut = false;

    // A frame's delay is the gap to the next position, or to the end for the last one: positions 0
    // and 50 with end 100 give 50 and 50.
    std::vector<int> Delays() const {
        std::vector<int> delays;
        for (std::size_t i = 0; i < positions.size(); ++i) {
            delays.push_back((i + 1 < positions.size() ? positions[i + 1] : end) - positions[i]);
        }
        return delays;
    }
};

// The end is in seconds on the same clock as the starts; the step is in hundredths and the limit
// in seconds.
Placed Place(const std::vector<double>& starts, double end, int step = 5, double limit = 10) {
    FrameTimeline timeline(step, limit);
    Placed placed;
    for (const double start : starts) {
        const FrameTimeline::Offer offer = timeline.Add(start);
        if (offer.pastLimit) {
            break;
        }
        // A frame is settled only once a later picture arrives, so Add hands back the position of
        // the one before, or nothing if no frame is due yet.
        if (offer.emitPrevious) {
            placed.positions.push_back(*offer.emitPrevious);
        }
    }
    // The last frame has no successor to release it; without this call it would be missing.
    if (const auto last = timeline.Finish(end)) {
        placed.positions.push_back(*last);
    }
    placed.end = timeline.End();
    placed.cut = timeline.Cut();
    return placed;
}

std::vector<double> Steady(double rate, double seconds, double first = 0) {
    std::vector<double> starts;
    // Rounded, because a product such as 30 * 1.4 may land just under 42 and plain truncation
    // would then lose a picture.
    for (int i = 0; i < static_cast<int>(std::lround(rate * seconds)); ++i) {
        starts.push_back(first + i / rate);
    }
    return starts;
}

struct RateCase {
    const char* name;
    double rate;
    double seconds;
    int step;
    int frames;
    int end;
};

TEST(FrameTimeline, SteadyRatesKeepTheirLengthOnAGridOfAtLeastTheStep) {
    // A step of 5 hundredths allows at most 20 fps, so 3 s at 25 fps gives 60 frames. At 12.5 fps
    // the pictures are 8 hundredths apart, wider than the step, and all 25 stay. With a step of 7,
    // 140 hundredths hold 20 frames.
    const RateCase cases[] = {
        {"25 fps to 20", 25, 3, 5, 60, 300},     {"30 fps to 20", 30, 3, 5, 60, 300},
        {"10 fps kept", 10, 3, 5, 30, 300},      {"12.5 fps kept", 12.5, 2, 5, 25, 200},
        {"24 fps to 20", 24, 1, 5, 20, 100},     {"60 fps to 20", 60, 2, 5, 40, 200},
        {"20 fps kept", 20, 1.5, 5, 30, 150},    {"25 fps to 10", 25, 2, 10, 20, 200},
        {"30 fps to 14.3", 30, 1.4, 7, 20, 140}, {"1 fps kept", 1, 4, 5, 4, 400},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Placed placed = Place(Steady(c.rate, c.seconds), c.seconds, c.step);
        EXPECT_EQ(placed.end, c.end);
        EXPECT_EQ(static_cast<int>(placed.positions.size()), c.frames);
        for (const int delay : placed.Delays()) {
            EXPECT_GE(delay, c.step);
        }
        EXPECT_FALSE(placed.cut);
    }
}

TEST(FrameTimeline, VariableRatesArePlacedByTheirTimestamps) {
    // One second each at 10, 15 and 30 fps.
    std::vector<double> starts = Steady(10, 1);
    for (const double s : Steady(15, 1, 1)) {
        starts.push_back(s);
    }
    for (const double s : Steady(30, 1, 2)) {
        starts.push_back(s);
    }
    const Placed placed = Place(starts, 3);
    EXPECT_EQ(placed.end, 300);
    const std::vector<int> delays = placed.Delays();
    // The first second keeps its ten frames of a tenth each.
    ASSERT_GE(delays.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(placed.positions[static_cast<std::size_t>(i)], i * 10);
    }
    // The last second runs at the grid's 20 fps.
    int lastSecond = 0;
    for (const int p : placed.positions) {
        lastSecond += p >= 200 ? 1 : 0;
        EXPECT_GE(p, 0);
    }
    EXPECT_EQ(lastSecond, 20);
    // The middle second has no frame count of its own; it is held to the smallest delay and to the
    // total length.
    for (const int delay : delays) {
        EXPECT_GE(delay, 5);
    }
}

TEST(FrameTimeline, CountsFromTheFirstPictureAndCutsAtTheLimit) {
    // A stream whose clock starts at 1.5 s, 12 s long, with the first 10 s taken.
    const Placed placed = Place(Steady(25, 12, 1.5), 13.5, 5, 10);
    EXPECT_TRUE(placed.cut);
    EXPECT_EQ(placed.end, 1000);
    EXPECT_EQ(placed.positions.front(), 0);
    EXPECT_EQ(placed.positions.size(), 200u);
}

TEST(FrameTimeline, ShortAndOddStreamsStillMakeFrames) {
    struct Case {
        const char* name;
        std::vector<double> starts;
        double end;
        std::vector<int> positions;
        int end100;
    };
    // A stream too short for one step, or with no usable end, still gives one frame of 5
    // hundredths. Starts that repeat or go back add no frame. In the last row the picture at 0.98
    // s has 2 hundredths left before the end, less than a step, so it is dropped and the frame at
    // 50 lasts to 100.
    const Case cases[] = {
        {"one picture", {0}, 2, {0}, 200},
        {"one picture without an end", {0}, 0, {0}, 5},
        {"shorter than a step", {0, 0.01, 0.02}, 0.03, {0}, 5},
        {"repeated times", {0, 0, 0.5, 0.5, 1}, 1.5, {0, 50, 100}, 150},
        {"times going back", {0, 0.5, 0.3, 1}, 1.5, {0, 50, 100}, 150},
        {"a last picture too short for a frame", {0, 0.5, 0.98}, 1.0, {0, 50}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Placed placed = Place(c.starts, c.end);
        EXPECT_EQ(placed.positions, c.positions);
        EXPECT_EQ(placed.end, c.end100);
    }
}

} // namespace
} // namespace korvel::media
