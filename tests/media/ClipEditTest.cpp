/*
 * Runs edits of clips (span, crop, speed, direction, overlay) through the real importers and
 * checks what comes out. A test makes its clip, imports it with an edit and plays the GIF back
 * into whole screens. Where the pictures themselves matter, they are held by PSNR against those
 * ffmpeg's filters make of the same clip, so the expected result does not depend on the importer.
 * Edits are given in seconds, but GIF delays, positions and lengths count hundredths of a second.
 * The tests that make or filter clips this way need an ffmpeg command on the path.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClipWriter.h"
#include "GifPlayback.h"
#include "media/AnimationImporter.h"
#include "media/AudioImporter.h"
#include "media/ClipEditPlan.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace korvel::media {
namespace {

using test::ClipSpec;
using test::ClipWriter;
using test::GifPlayback;

// Runs the ffmpeg command line with @p arguments; true when it succeeded.
bool Ffmpeg(const std::string& arguments) {
    // Without -nostdin and -y, ffmpeg could stop to wait for an answer, for example when a test
    // writes the same clip name twice. The string goes through the shell, so callers put paths and
    // filters in quotes.
    const std::string command = "ffmpeg -hide_banner -loglevel error -nostdin -y " + arguments;
    return std::system(command.c_str()) == 0;
}

// The pictures FFmpeg's own filters make of @p clip with @p filters, as RGBA pictures of
// @p width x @p height: the oracle an edit's pictures are held to.
std::vector<RgbaImage> FfmpegPictures(const test::TempDir& dir, const std::filesystem::path& clip,
                                      const std::string& filters, int width, int height) {
    const auto raw = dir / "oracle.rgba";
    // Calls that share a directory share this file name; removing it first keeps an earlier case's
    // pictures from being taken for this one's.
    std::filesystem::remove(raw);
    if (!Ffmpeg("-i '" + clip.string() + "' -vf '" + filters +
                "' -fps_mode passthrough -sws_flags bicubic+accurate_rnd+full_chroma_int -f rawvideo "
                "-pix_fmt rgba '" +
                raw.string() + "'")) {
        // ASSERT macros need a function that returns void, so the failure is recorded here and an
        // empty list returned; each caller checks the list's size before it uses a picture.
        ADD_FAILURE() << "ffmpeg failed for " << filters;
        return {};
    }
    const std::vector<std::uint8_t> bytes = test::ReadBytes(raw);
    // Raw video has no headers, so the size given must be exactly what the filters put out, or the
    // pictures are cut at the wrong bytes. A 96 x 64 picture takes 96 * 64 * 4 = 24576 bytes.
    const std::size_t size = std::size_t(width) * std::size_t(height) * 4;
    std::vector<RgbaImage> pictures;
    // Stops at the last whole picture; a shorter rest is dropped and not read past the end.
    for (std::size_t at = 0; at + size <= bytes.size(); at += size) {
        RgbaImage picture(width, height);
        std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                  bytes.begin() + static_cast<std::ptrdiff_t>(at + size), picture.pixels.begin());
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

// Takes the import out of its result, or records the reason for the failure and returns an empty
// import. The test goes on after that, so it still has to check the playback.
AnimationImport MustImport(const std::filesystem::path& path, const AnimationOptions& options) {
    auto result = AnimationImporter::Import(path, options);
    if (!result) {
        ADD_FAILURE() << path << ": " << result.failure().Text();
        return {};
    }
    return std::move(*result);
}

// A clip whose every picture shows its own number (FFmpeg's test pattern), @p seconds long.
std::filesystem::path NumberedClip(const test::TempDir& dir, const std::string& name,
                                   const std::string& encoder, int rate, double seconds) {
    const auto path = dir / name;
    // The pictures number rate times seconds: 10 a second for 2 s gives 20, counted from 0. A
    // failed encode is only recorded, and the path is returned all the same.
    EXPECT_TRUE(Ffmpeg("-f lavfi -i testsrc=s=96x64:r=" + std::to_string(rate) +
                       ":d=" + std::to_string(seconds) + " " + encoder + " '" + path.string() + "'"));
    return path;
}

// Whether @p shown is, of @p oracle's pictures around @p index, most like the one at @p index,
// and like it within the quantiser's error.
testing::AssertionResult SamePicture(const RgbaImage& shown, const std::vector<RgbaImage>& oracle,
                                     std::size_t index) {
    if (index >= oracle.size()) {
        return testing::AssertionFailure() << "the oracle has no picture " << index;
    }
    const double psnr = test::Psnr(shown, oracle[index]);
    // This floor leaves room for a palette of few colours, but neighbouring test pictures look
    // much alike and could pass it too, which is why the comparison below is needed.
    if (psnr < 20) {
        return testing::AssertionFailure() << "PSNR " << psnr << " to picture " << index;
    }
    // Looks at up to two pictures on either side. The index is unsigned, so 0 and 1 start at
    // picture 0 instead of wrapping round. A neighbour that matches equally well is a failure,
    // because the picture could then not be told from it.
    for (std::size_t other = index >= 2 ? index - 2 : 0; other <= index + 2 && other < oracle.size();
         ++other) {
        if (other != index && test::Psnr(shown, oracle[other]) >= psnr) {
            return testing::AssertionFailure() << "more like picture " << other << " than " << index;
        }
    }
    return testing::AssertionSuccess();
}

// The picture at a start time often depends on a key picture before it, so the importer has to
// decode from there and drop what comes earlier. A start that snapped to the key picture would
// show a different number in the first frame.
TEST(ClipEdit, StartsAtThePictureShowingAtTheStartAsFfmpegsTrimDoes) {
    const test::TempDir dir;
    struct Case {
        const char* name;
        std::string encoder;
        double start;
    };
    // The starts fall both on and between key pictures. At 25 a second, 2.2 s is picture 55, seven
    // after the key picture 48, while 0.48 s is picture 12 and 1.6 s in the VP9 clip is picture
    // 40, both key pictures.
    const Case cases[] = {
        // Key pictures every 12 of 25 a second, with B-frames: the MP4 gets an edit list.
        {"h264-bframes.mp4", "-c:v libx264 -bf 2 -g 12 -pix_fmt yuv420p", 2.2},
        {"h264-bframes.mp4", "-c:v libx264 -bf 2 -g 12 -pix_fmt yuv420p", 0.48},
        {"mpeg4.mkv", "-c:v mpeg4 -q:v 2 -g 30", 3.0},
        {"vp9.webm", "-c:v libvpx-vp9 -crf 20 -b:v 0 -g 40", 1.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.start));
        const auto clip = NumberedClip(dir, c.name, c.encoder, 25, 5);
        AnimationOptions options;
        options.edit.start = c.start;
        options.edit.end = c.start + 1;
        const AnimationImport imported = MustImport(clip, options);
        const GifPlayback gif = GifPlayback::Play(imported.gif);
        ASSERT_TRUE(gif.ok);
        // One second is 100 hundredths; the tolerance is one step of the GIF's 20 pictures a
        // second.
        EXPECT_NEAR(gif.Length(), 100, 5);
        char filters[128];
        // setpts moves the trimmed part back to time 0, as the GIF starts there too.
        std::snprintf(filters, sizeof filters, "trim=start=%g:end=%g,setpts=PTS-STARTPTS", c.start,
                      c.start + 1);
        const std::vector<RgbaImage> oracle = FfmpegPictures(dir, clip, filters, 96, 64);
        // About 25 pictures are expected. The highest index used below is 15, and SamePicture also
        // looks at the two after it, so 20 are enough.
        ASSERT_GE(oracle.size(), 20u);
        // The GIF shows at most 20 pictures a second: at 25 a second, the picture starting
        // at 0.2 s is the fifth, and the one at 0.6 s the fifteenth.
        for (const auto& [hundredths, picture] : {std::pair{0, 0}, std::pair{20, 5}, std::pair{60, 15}}) {
            SCOPED_TRACE(hundredths);
            EXPECT_TRUE(SamePicture(gif.At(hundredths).screen, oracle, std::size_t(picture)));
        }
    }
}

// The count of decoded pictures is the real check here: a decoder that ran from the beginning of
// the clip would give the same GIF, only after far more work.
TEST(ClipEdit, DecodesOnlyTheSpan) {
    const test::TempDir dir;
    ClipSpec wanted;
    wanted.rate = 10;
    wanted.pictures = 600; // a minute
    wanted.gop = 20;
    const auto clip = dir / "minute.mp4";
    ASSERT_EQ(ClipWriter::Write(clip, wanted), "");
    AnimationOptions options;
    // At 10 pictures a second the span begins at picture 285, and with key pictures 20 apart
    // decoding can begin at 280. The limit below comes to 1 + 20 + 31 = 52 of the 600 pictures.
    options.edit.start = 28.5;
    options.edit.end = 31.5;
    const AnimationImport imported = MustImport(clip, options);
    EXPECT_NEAR(imported.report.seconds, 3, 0.05);
    EXPECT_EQ(imported.report.frames, 30);
    // The first picture, the key picture's group before the start, and the span.
    EXPECT_LE(imported.report.decodedPictures, 1 + wanted.gop + 31);
    ASSERT_TRUE(imported.report.edit);
    EXPECT_EQ(imported.report.EditLine(), "kept 28.50-31.50 s of 60.00 s");
}

// A crop comes either as a box in pixels or as an aspect, for which the importer finds the box
// itself. The size is checked before the pictures, since PSNR needs two pictures of the same size.
TEST(ClipEdit, CropsTheUprightPictureAsFfmpegsCropDoes) {
    const test::TempDir dir;
    const auto clip = NumberedClip(dir, "clip.mkv", "-c:v mpeg4 -q:v 2", 25, 2);
    struct Case {
        std::optional<CropBox> crop;
        std::optional<Aspect> aspect;
        int maxSide;
        const char* filter;
        int width, height;
        double leastPsnr; // scaled by two libraries, the pictures differ a little more
    };
    // An aspect takes the largest centred box. For 1:1 in 96 x 64 that is 64 x 64 with (96 - 64) /
    // 2 = 16 columns cut on the left; for 9:16 the width is 64 * 9 / 16 = 36, and 30 columns are
    // cut.
    const Case cases[] = {
        {CropBox{10, 8, 48, 40}, std::nullopt, 480, "crop=48:40:10:8", 48, 40, 30},
        {std::nullopt, Aspect{1, 1}, 480, "crop=64:64:16:0", 64, 64, 30},
        {std::nullopt, Aspect{9, 16}, 480, "crop=36:64:30:0", 36, 64, 30},
        // Scaled after the crop: the box's own pixels make the stored size.
        {CropBox{0, 0, 96, 32}, std::nullopt, 48, "crop=96:32:0:0,scale=48:16", 48, 16, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        AnimationOptions options;
        options.maxSide = c.maxSide;
        options.edit.crop = c.crop;
        options.edit.aspect = c.aspect;
        const AnimationImport imported = MustImport(clip, options);
        const GifPlayback gif = GifPlayback::Play(imported.gif);
        ASSERT_TRUE(gif.ok);
        EXPECT_EQ(gif.width, c.width);
        EXPECT_EQ(gif.height, c.height);
        const std::vector<RgbaImage> oracle = FfmpegPictures(dir, clip, c.filter, c.width, c.height);
        ASSERT_FALSE(oracle.empty());
        // One box holds for the whole clip, so the first picture is enough to show a crop that is
        // shifted or scaled wrongly.
        EXPECT_GT(test::Psnr(gif.frames[0].screen, oracle[0]), c.leastPsnr);
    }
}

// Checks the exact order and delay of the frames, not just the length, because a wrong order could
// still add up to the right time. The numbered clip has 20 pictures of 10 hundredths each.
TEST(ClipEdit, PlaysFasterSlowerBackwardsAndThereAndBack) {
    const test::TempDir dir;
    const auto clip = NumberedClip(dir, "clip.mkv", "-c:v mpeg4 -q:v 2", 10, 2);
    const std::vector<RgbaImage> forward = FfmpegPictures(dir, clip, "null", 96, 64);
    ASSERT_EQ(forward.size(), 20u);
    struct Case {
        double speed;
        bool reverse, boomerang;
        int length;             // hundredths
        std::vector<int> order; // the source pictures shown, in order
        int delay;              // each frame's
    };
    // Counts from one number to the other with both included, downwards when the first is larger:
    // range(18, 1) gives 18, 17 and so on to 1.
    const auto range = [](int from, int to) {
        std::vector<int> v;
        for (int i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1) {
            v.push_back(i);
        }
        return v;
    };
    // There and back without showing an end twice: 19 is not repeated at the turn, and 0 is left
    // out at the end because the loop begins with it again. That makes 20 + 18 = 38 pictures, or
    // 380 hundredths.
    std::vector<int> boomerang = range(0, 19);
    for (int i : range(18, 1)) {
        boomerang.push_back(i);
    }
    // The same rule from the other end: 19 down to 0, then 1 up to 18, so that the loop meets 19
    // again.
    std::vector<int> fromTheEnd = range(19, 0);
    for (int i : range(1, 18)) {
        fromTheEnd.push_back(i);
    }
    // A picture's delay is 10 hundredths divided by the speed: 5 at double speed and 20 at half.
    // At speed 4 it would be 2.5, below the 5 a frame lasts at least, so ten pictures share the 50
    // hundredths.
    const Case cases[] = {
        {2, false, false, 100, range(0, 19), 5},
        {0.5, false, false, 400, range(0, 19), 20},
        {1, true, false, 200, range(19, 0), 10},
        {1, false, true, 380, boomerang, 10},
        {1, true, true, 380, fromTheEnd, 10},
        // Faster than the grid: every other picture.
        {4, false, false, 50, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("speed " + std::to_string(c.speed) + (c.reverse ? " reverse" : "") +
                     (c.boomerang ? " boomerang" : ""));
        AnimationOptions options;
        options.edit.speed = c.speed;
        options.edit.reverse = c.reverse;
        options.edit.boomerang = c.boomerang;
        const AnimationImport imported = MustImport(clip, options);
        const GifPlayback gif = GifPlayback::Play(imported.gif);
        ASSERT_TRUE(gif.ok);
        EXPECT_EQ(gif.Length(), c.length);
        EXPECT_NEAR(imported.report.seconds * 100, c.length, 0.5);
        // Has to stop the test on a mismatch, since the loop below uses one index for both lists.
        ASSERT_EQ(gif.frames.size(), c.order.size());
        for (std::size_t i = 0; i < c.order.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(gif.frames[i].delay, c.delay);
            EXPECT_TRUE(SamePicture(gif.frames[i].screen, forward, std::size_t(c.order[i])));
        }
    }
}

// The raw pictures from ffmpeg carry no times, so the test works them out again from the clip's
// rate and the speed. Each GIF frame is then compared with the picture that would be showing at
// the moment the frame starts.
TEST(ClipEdit, PlaysTheSamePicturesAtTheSameTimesAsFfmpegsSetptsAndReverse) {
    const test::TempDir dir;
    const auto clip = NumberedClip(dir, "clip.mkv", "-c:v mpeg4 -q:v 2", 10, 2);
    struct Case {
        ClipEdit edit;
        const char* filters; // FFmpeg's own for the same edit
        int width, height;
    };
    // Starts each case from a default edit, so a case names only the fields it changes and the
    // rest stay as they are without an edit.
    const auto edit = [](auto change) {
        ClipEdit e;
        change(e);
        return e;
    };
    const Case cases[] = {
        {edit([](ClipEdit& e) { e.reverse = true; }), "reverse", 96, 64},
        {edit([](ClipEdit& e) { e.start = 0.5, e.end = 1.5, e.reverse = true; }),
         "trim=start=0.5:end=1.5,setpts=PTS-STARTPTS,reverse", 96, 64},
        {edit([](ClipEdit& e) { e.speed = 2; }), "setpts=PTS/2", 96, 64},
        {edit([](ClipEdit& e) { e.speed = 0.5; }), "setpts=2*PTS", 96, 64},
        // Faster than the GIF's grid of 5 hundredths: the picture showing at each frame's time.
        {edit([](ClipEdit& e) { e.speed = 4; }), "setpts=PTS/4", 96, 64},
        {edit([](ClipEdit& e) { e.speed = 0.25, e.reverse = true; }), "reverse,setpts=4*PTS", 96, 64},
        {edit([](ClipEdit& e) {
             // The second from 0.4 s holds pictures 4 to 13. Ten pictures at double speed last 5
             // hundredths each, so the GIF should be about 50 long.
             e.start = 0.4, e.end = 1.4, e.speed = 2, e.aspect = Aspect{1, 1};
         }),
         "trim=start=0.4:end=1.4,setpts=(PTS-STARTPTS)/2,crop=64:64:16:0", 64, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filters);
        AnimationOptions options;
        options.edit = c.edit;
        const GifPlayback gif = GifPlayback::Play(MustImport(clip, options).gif);
        ASSERT_TRUE(gif.ok);
        ASSERT_EQ(gif.width, c.width);
        ASSERT_EQ(gif.height, c.height);
        const std::vector<RgbaImage> oracle = FfmpegPictures(dir, clip, c.filters, c.width, c.height);
        ASSERT_FALSE(oracle.empty());
        // FFmpeg's pictures are evenly spaced at the clip's rate times the speed.
        const double period = 10 / c.edit.speed;
        EXPECT_NEAR(gif.Length(), double(oracle.size()) * period, 5);
        // Start of the current frame in hundredths, the sum of the delays before it. At speed 4 a
        // picture lasts 2.5, so the frame starting at 5 is held against picture 5.5 / 2.5 = 2.2,
        // that is 2.
        int at = 0;
        for (const auto& frame : gif.frames) {
            SCOPED_TRACE(at);
            // The picture showing when the frame starts (a little after, as it may start early).
            EXPECT_TRUE(SamePicture(frame.screen, oracle, std::size_t((at + 0.5) / period)));
            at += frame.delay;
        }
    }
}

// Tests the placing of frames alone, with no clip. A frame has only a start, and its duration is
// the distance to the next start or to the end; turning the order round has to move the durations
// along with the frames.
TEST(ClipEdit, OrderShowsEachFrameAsLongAsItDid) {
    struct Case {
        std::vector<int> positions;
        int end;
        bool reverse, boomerang;
        std::vector<std::pair<int, int>> placed; // index, position
        int playedEnd;
    };
    // Starts 0, 5 and 15 with the end at 20 mean durations of 5, 10 and 5. Reversed, frame 2 takes
    // 0 to 5, frame 1 takes 5 to 15 and frame 0 the rest. On the way back only frame 1 is shown
    // again, for its 10, which moves the end to 30. With one or two frames nothing lies between
    // the ends, so a boomerang adds nothing.
    const Case cases[] = {
        {{0, 5, 15}, 20, false, false, {{0, 0}, {1, 5}, {2, 15}}, 20},
        {{0, 5, 15}, 20, true, false, {{2, 0}, {1, 5}, {0, 15}}, 20},
        {{0, 5, 15}, 20, false, true, {{0, 0}, {1, 5}, {2, 15}, {1, 20}}, 30},
        {{0, 5, 15}, 20, true, true, {{2, 0}, {1, 5}, {0, 15}, {1, 20}}, 30},
        {{0}, 7, false, true, {{0, 0}}, 7},
        {{0, 5}, 10, false, true, {{0, 0}, {1, 5}}, 10},
    };
    for (const Case& c : cases) {
        // Order returns the placed frames and sets this to the time at which the last of them
        // ends.
        int end = 0;
        const auto placed = ClipEditPlan::Order(c.positions, c.end, c.reverse, c.boomerang, end);
        std::vector<std::pair<int, int>> got;
        for (const auto& p : placed) {
            got.emplace_back(p.index, p.position);
        }
        EXPECT_EQ(got, c.placed);
        EXPECT_EQ(end, c.playedEnd);
    }
}

// The overlay is a function that is asked for a picture of a given size, so that text is drawn at
// the final size and not scaled with the clip. The test records each size asked for.
TEST(ClipEdit, DrawsTheOverlayAtTheStoredSizeAndAgainWhenTheBudgetShrinksIt) {
    const test::TempDir dir;
    const auto clip = NumberedClip(dir, "clip.mkv", "-c:v mpeg4 -q:v 2", 25, 2);
    // The overlay function writes to this list by reference, so it must outlive both imports that
    // use the options.
    std::vector<std::pair<int, int>> asked;
    AnimationOptions plain;
    AnimationOptions captioned;
    // A white bar over the top quarter.
    captioned.edit.overlay = [&asked](int width, int height) {
        asked.emplace_back(width, height);
        RgbaImage bar(width, height);
        // At 64 rows the bar covers rows 0 to 15. Row 4, checked below, lies inside it, and row 40
        // well outside.
        for (int y = 0; y < height / 4; ++y) {
            for (int x = 0; x < width; ++x) {
                std::uint8_t* px = bar.at(x, y);
                // Full opacity as well as white, so the bar hides the clip completely and its rows
                // must come out white.
                px[0] = px[1] = px[2] = px[3] = 255;
            }
        }
        return bar;
    };
    const GifPlayback without = GifPlayback::Play(MustImport(clip, plain).gif);
    const AnimationImport with = MustImport(clip, captioned);
    const GifPlayback gif = GifPlayback::Play(with.gif);
    ASSERT_TRUE(gif.ok && without.ok);
    // Asked once for the whole clip, not once for each picture.
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{96, 64}}));
    const RgbaImage& a = gif.frames[3].screen;
    const RgbaImage& b = without.frames[3].screen;
    int whiteOnTop = 0;
    int sameBelow = 0;
    for (int x = 0; x < 96; ++x) {
        whiteOnTop += a.at(x, 4)[0] > 240 && a.at(x, 4)[1] > 240 && a.at(x, 4)[2] > 240;
        // The bar changes which colours the palette has to hold, so pixels below it may differ
        // slightly from the plain GIF. A tolerance of 24 in red, and a few columns beyond it,
        // allow for that.
        sameBelow += std::abs(a.at(x, 40)[0] - b.at(x, 40)[0]) < 24;
    }
    EXPECT_EQ(whiteOnTop, 96);
    EXPECT_GT(sameBelow, 90);
    EXPECT_TRUE(with.report.edit && with.report.edit->overlay);

    // A budget the first size misses: each size tried has its own overlay, the one kept too (the
    // search may try a larger size after it that does not fit).
    asked.clear();
    // A third of the bytes just needed cannot hold the same GIF, which forces the search for a
    // smaller size.
    captioned.maxBytes = with.gif.size() / 3;
    const AnimationImport smaller = MustImport(clip, captioned);
    // Also makes sure that there is an entry after the first for the search below to begin at. The
    // first is the full size, which is skipped because the size kept has to be a later one.
    ASSERT_GE(asked.size(), 2u);
    EXPECT_NE(std::find(asked.begin() + 1, asked.end(),
                        std::make_pair(smaller.report.width, smaller.report.height)),
              asked.end());
}

// An edit that does not fit is refused with a reason and not moved to the nearest one that would.
// The checks need the clip's own length and size, so they go through a real import.
TEST(ClipEdit, RefusesAnEditOutsideTheClip) {
    const test::TempDir dir;
    ClipSpec wanted; // 3 s of 64 x 48
    const auto clip = dir / "clip.mp4";
    ASSERT_EQ(ClipWriter::Write(clip, wanted), "");
    struct Case {
        ClipEdit edit;
        const char* detail; // how it starts
    };
    const auto edit = [](auto change) {
        ClipEdit e;
        change(e);
        return e;
    };
    // Each case breaks one rule and leaves the other fields at their defaults. A start equal to
    // the end is refused too, as the span would hold nothing.
    const Case cases[] = {
        {edit([](ClipEdit& e) { e.start = 3.5; }), "start must be"},
        {edit([](ClipEdit& e) { e.start = -1; }), "start must be"},
        {edit([](ClipEdit& e) { e.start = 2, e.end = 2; }), "end must be after"},
        {edit([](ClipEdit& e) { e.end = 7; }), "end must be at most"},
        {edit([](ClipEdit& e) {
             // The box begins inside the picture, but 40 + 32 = 72 is past its width of 64.
             e.crop = CropBox{40, 0, 32, 32};
         }),
         "crop must lie within the picture, 64 x 48"},
        {edit([](ClipEdit& e) {
             // Lies inside the picture but has no width, so position alone does not make a box
             // valid.
             e.crop = CropBox{0, 0, 0, 10};
         }),
         "crop must"},
        {edit([](ClipEdit& e) {
             e.aspect = Aspect{0, 1};
         }),
         "aspect must"},
        {edit([](ClipEdit& e) { e.speed = 5; }), "speed must be from 0.25 to 4"},
        {edit([](ClipEdit& e) { e.speed = 0.2; }), "speed must be from 0.25 to 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        AnimationOptions options;
        options.edit = c.edit;
        const auto result = AnimationImporter::Import(clip, options);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.failure().error(), MediaError::EditOutside);
        // rfind with position 0 can only match at the beginning, so this compares the start of the
        // text and leaves the wording after it free.
        EXPECT_EQ(result.failure().detail().rfind(c.detail, 0), 0u) << result.failure().detail();
    }
}

TEST(ClipEdit, EditsAnimatedPicturesAndGifsToo) {
    const test::TempDir dir;
    // A GIF of 20 numbered pictures: kept as it is without an edit, converted with one.
    const auto gifPath = dir / "numbered.gif";
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=s=64x48:r=10:d=2 '" + gifPath.string() + "'"));
    // StoredAsIs is no fault of the file: it tells the caller to keep the GIF unchanged. An edit
    // rules that out, so the cases below must all give a new GIF.
    EXPECT_EQ(AnimationImporter::Import(gifPath, {}).failure().error(), MediaError::StoredAsIs);
    struct Case {
        std::filesystem::path path;
        double start, end;
        int length; // hundredths
    };
    const Case cases[] = {
        {gifPath, 0.5, 1.5, 100},
        {std::filesystem::path(KORVEL_TEST_DATA_DIR) / "media" / "alpha.apng", 0.1, 0.4, 30},
        {std::filesystem::path(KORVEL_TEST_DATA_DIR) / "media" / "alpha.webp", 0.08, 0.28, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.filename().string());
        AnimationOptions options;
        options.edit.start = c.start;
        options.edit.end = c.end;
        // Reversed as well as cut, so playback begins at the end of the span. The length must
        // still be end minus start.
        options.edit.reverse = true;
        const AnimationImport imported = MustImport(c.path, options);
        const GifPlayback gif = GifPlayback::Play(imported.gif);
        ASSERT_TRUE(gif.ok);
        EXPECT_NEAR(gif.Length(), c.length, 1);
    }
}

// Pictures and sound are imported by separate classes, and this checks that the same edit moves
// both alike. The clip flashes white and sounds a tone at the same moments, so the starts of the
// flashes in the GIF and of the bursts in the WAV must agree.
TEST(ClipEdit, TheSoundStaysWithThePictures) {
    const test::TempDir dir;
    // White for a fifth of a second from every whole second, and a tone burst with it.
    const auto clip = dir / "flash.mp4";
    ASSERT_TRUE(Ffmpeg(
        "-f lavfi -i \"color=c=black:s=32x32:r=25:d=8,drawbox=c=white:t=fill:enable='lt(mod(t,1),0.2)'\" "
        "-f lavfi -i \"aevalsrc='if(lt(mod(t,1),0.2),0.7*sin(2*PI*880*t),0)':s=44100:d=8\" "
        "-c:v mpeg4 -q:v 2 -c:a aac -b:a 128k -shortest '" +
        clip.string() + "'"));
    struct Case {
        double start, end, speed;
        bool reverse, boomerang;
        bool shaped = false; // as a converted sound is: keeping the pitch, levelled and faded
    };
    // From 2.5 to 5.5 s the flashes at 3, 4 and 5 s come at 0.5, 1.5 and 2.5 s, and at half those
    // times at speed 2. Reversed, a flash begins where it used to end: the one from 5 to 5.2 s
    // starts at 5.5 - 5.2 = 0.3 s.
    const Case cases[] = {
        {2.5, 5.5, 1, false, false},        {2.5, 5.5, 2, false, false},
        {1.7, 3.7, 0.5, false, false},      {2.5, 5.5, 1, true, false},
        {2.5, 4.5, 1.5, false, true},       {1.7, 3.7, 0.5, false, true},
        {2.5, 5.5, 2, false, false, true},  {1.7, 3.7, 0.5, false, false, true},
        {2.5, 4.5, 1.5, false, true, true},
    };
    // Where the pictures turn white, in seconds, and where the sound starts after a quiet part.
    const auto flashes = [](const GifPlayback& gif) {
        // Only a change from dark to white counts, so a flash over several frames gives one start.
        // A GIF that opens on white has a start at 0.
        std::vector<double> onsets;
        bool white = false;
        int at = 0;
        for (const auto& frame : gif.frames) {
            const bool now = frame.screen.at(16, 16)[0] > 128;
            if (now && !white) {
                onsets.push_back(at / 100.0);
            }
            white = now;
            at += frame.delay;
        }
        return onsets;
    };
    const auto bursts = [](const std::vector<std::uint8_t>& wav) {
        std::vector<double> onsets;
        // After the 44 bytes of the WAV header each sample takes two bytes. The tone has one
        // channel, so a sample's index divided by 44100 is its time in seconds.
        const std::size_t count = (wav.size() - 44) / 2;
        std::size_t quiet = 44100; // a sound that starts loud starts at 0
        for (std::size_t i = 0; i < count; ++i) {
            const auto sample = static_cast<std::int16_t>(wav[44 + 2 * i] | wav[45 + 2 * i] << 8);
            // The tone peaks near 0.7 * 32768, about 22900, so 3000 is reached soon after it
            // starts and still lies well above faint coding noise.
            if (std::abs(sample) > 3000) {
                // A tone passes through zero within each burst, at 880 Hz about every 25 samples,
                // and these short dips must not count as silence. 4410 samples are a tenth of a
                // second, while the pause between bursts is still 0.4 s at double speed.
                if (quiet > 4410) {
                    onsets.push_back(double(i) / 44100);
                }
                quiet = 0;
            } else {
                ++quiet;
            }
        }
        return onsets;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "-" + std::to_string(c.end) + " speed " +
                     std::to_string(c.speed) + (c.reverse ? " reverse" : "") +
                     (c.boomerang ? " boomerang" : "") + (c.shaped ? " shaped" : ""));
        AnimationOptions options;
        options.edit.start = c.start;
        options.edit.end = c.end;
        options.edit.speed = c.speed;
        options.edit.reverse = c.reverse;
        options.edit.boomerang = c.boomerang;
        AudioImportOptions sound;
        // The sound's span is derived from the pictures' edit together with their length limit, so
        // that both end at the same place.
        sound.edit = SoundSpan::Of(options.edit, options.maxSeconds);
        if (c.shaped) {
            sound.shape = SoundShape{};
        }
        const AnimationImport pictures = MustImport(clip, options);
        const auto audio = AudioImporter::Import(clip, sound);
        ASSERT_TRUE(audio) << audio.failure().Text();
        // Within one picture: a boomerang's sound comes back without the turning pictures too.
        EXPECT_NEAR(audio->report.Seconds(), pictures.report.seconds, 0.05);
        const std::vector<double> shown = flashes(GifPlayback::Play(pictures.gif));
        const std::vector<double> heard = bursts(audio->wav);
        // With no flash found at all, the two empty lists would agree and the test would prove
        // nothing.
        ASSERT_GE(shown.size(), 2u);
        // Starts are compared in pairs by index, so a missing or extra burst has to stop the test
        // here.
        ASSERT_EQ(shown.size(), heard.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_NEAR(shown[i], heard[i], 0.05) << i;
        }
    }
}

// Without an edit a 16-bit WAV is kept as the file it is, and the import says so with StoredAsIs.
// Any span or speed needs new samples, so the same file is then converted.
TEST(ClipEdit, AWavIsConvertedOnlyWithAnEdit) {
    const auto wav = std::filesystem::path(KORVEL_TEST_DATA_DIR) / "media" / "tone-s16.wav";
    EXPECT_EQ(AudioImporter::Import(wav).failure().error(), MediaError::StoredAsIs);
    AudioImportOptions options;
    // A tenth of a second at 8 kHz: 200 of its 800 samples, played at half speed.
    options.edit.start = 0.025;
    options.edit.end = 0.05;
    options.edit.speed = 0.5;
    const auto edited = AudioImporter::Import(wav, options);
    ASSERT_TRUE(edited) << edited.failure().Text();
    EXPECT_EQ(edited->report.frames, 400u);
    // The report rounds 0.025 to two decimals, but the cut itself is exact: a start at 0.03 s
    // would leave 160 samples, or 320 at half speed, and not the 400 found above.
    EXPECT_EQ(edited->report.Changes().back(), "kept 0.03-0.05 s, speed 0.5x");
    // Far past the end of the tenth of a second the file holds; the edit is refused as it is for a
    // clip.
    options.edit.start = 30;
    EXPECT_EQ(AudioImporter::Import(wav, options).failure().error(), MediaError::EditOutside);
}

} // namespace
} // namespace korvel::media
