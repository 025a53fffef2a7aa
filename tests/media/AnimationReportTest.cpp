/*
 * Checks the lines an animation report gives for the changes an import made. Each case starts from
 * a report in which nothing was changed, alters the few fields it is about and compares the
 * complete list, so an extra line or a different order fails as well.
 */
#include <gtest/gtest.h>

#include "media/AnimationReport.h"

namespace korvel::media {
namespace {

// Source, kept part and result agree here: 20 pictures in 2 s, or 10 a second, at 320 x 240. A new
// case therefore sets only what differs, and the palette line is all that is left to report.
AnimationReport Plain() {
    AnimationReport r;
    r.sourceWidth = r.width = 320;
    r.sourceHeight = r.height = 240;
    r.sourceSeconds = r.keptSeconds = r.seconds = 2;
    r.sourcePictures = r.keptPictures = r.frames = 20;
    return r;
}

TEST(AnimationReport, NamesEveryChange) {
    struct Case {
        const char* name;
        void (*change)(AnimationReport&);
        std::vector<std::string> lines;
    };
    const std::string colours = "at most 255 colours per frame";
    const Case cases[] = {
        {"nothing but the palettes", [](AnimationReport&) {}, {colours}},
        {"scaled",
         [](AnimationReport& r) { r.width = 160, r.height = 120; },
         {"scaled from 320 x 240 to 160 x 120", colours}},
        {"frame rate",
         [](AnimationReport& r) { r.sourcePictures = r.keptPictures = 50, r.frames = 40; },
         {"frame rate 25 to 20 fps", colours}},
        // The source goes on past the part used: only the part used counts for the rate.
        {"cut at the same rate",
         [](AnimationReport& r) { r.sourceSeconds = 3, r.sourcePictures = 30, r.cut = true; },
         {colours, "cut at 2 s"}},
        {"cut and slower",
         [](AnimationReport& r) {
             // 75 pictures in 3 s and the 50 kept in 2 s both make 25 a second, while the 20
             // frames over those 2 s make 10.
             r.sourceSeconds = 3, r.sourcePictures = 75, r.keptPictures = 50, r.cut = true;
         },
         {"frame rate 25 to 10 fps", colours, "cut at 2 s"}},
        {"colours lowered",
         [](AnimationReport& r) { r.colours = 64, r.coloursLowered = true; },
         {"at most 64 colours per frame (lowered to fit the size allowed)"}},
        {"cut", [](AnimationReport& r) { r.cut = true, r.seconds = 10; }, {colours, "cut at 10 s"}},
        {"turned",
         [](AnimationReport& r) { r.turned = 90; },
         {"turned 90 degrees clockwise to stand upright", colours}},
        {"transparency",
         [](AnimationReport& r) { r.transparency = true; },
         {colours, "transparency: pixels under half opacity transparent, the rest opaque"}},
        {"damaged",
         [](AnimationReport& r) { r.damaged = true; },
         {colours, "damaged: only the pictures that decode were used"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnimationReport r = Plain();
        c.change(r);
        EXPECT_EQ(r.Changes(), c.lines);
    }
}

} // namespace
} // namespace korvel::media
