#include <algorithm>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "ClipWriter.h"
#include "GifPlayback.h"
#include "SampleClips.h"
#include "media/AnimationImporter.h"
#include "picture/GifStream.h"
#include "support/GifWriter.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace korvel::media {
namespace {

using test::GifPlayback;

std::filesystem::path Fixture(const char* name) {
    return std::filesystem::path(KORVEL_TEST_DATA_DIR) / "media" / name;
}

// Returns a value, so it cannot use ASSERT, which returns nothing. It records the failure and
// hands back an empty import; callers that play the GIF then stop at their own check of gif.ok.
AnimationImport MustImport(const char* name, const AnimationOptions& options = {}) {
    auto result = AnimationImporter::Import(Fixture(name), options);
    if (!result) {
        ADD_FAILURE() << name << ": " << result.failure().Text();
        return {};
    }
    return std::move(*result);
}

// How far apart two colours are, channel by channel.
int ColourDistance(const std::uint8_t* px, int r, int g, int b) {
    // The largest of the three differences counts and alpha is ignored: (210, 50, 30) against
    // (220, 30, 30) gives 20.
    return std::max({std::abs(px[0] - r), std::abs(px[1] - g), std::abs(px[2] - b)});
}

TEST(AnimationImporter, PlacesFramesByTheirTimesOnTheGridAndLoops) {
    struct Case {
        const char* file;
        int length;              // hundredths
        std::vector<int> delays; // empty: only each at least 5
    };
    const Case cases[] = {
        {"vfr-3s.mp4", 300, {}},
        // WebP timestamps are the frames' ends: 80, 200, 320 and 200 ms.
        {"alpha.webp", 80, {8, 20, 32, 20}},
        {"alpha.apng", 40, {10, 10, 10, 10}},
        {"alpha-vp9.webm", 40, {10, 10, 10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const AnimationImport imported = MustImport(c.file);
        const GifPlayback gif = GifPlayback::Play(imported.gif);
        ASSERT_TRUE(gif.ok);
        // In a GIF a loop count of 0 means repeat for ever.
        EXPECT_EQ(gif.loops, 0);
        // Delays are in hundredths of a second. The tolerance is one step of the grid, as the end
        // of a clip may fall between two steps.
        EXPECT_NEAR(gif.Length(), c.length, 5);
        for (const auto& frame : gif.frames) {
            // No frame may be shorter than 5 hundredths, which is 20 frames a second.
            EXPECT_GE(frame.delay, 5);
        }
        if (!c.delays.empty()) {
            std::vector<int> delays;
            for (const auto& frame : gif.frames) {
                delays.push_back(frame.delay);
            }
            EXPECT_EQ(delays, c.delays);
        }
        // The report is made by the importer and the playback from the finished bytes, so the two
        // must agree on the count.
        EXPECT_EQ(imported.report.frames, static_cast<int>(gif.frames.size()));
        EXPECT_NEAR(imported.report.seconds * 100, gif.Length(), 0.5);
    }
}

TEST(AnimationImporter, VariableRateClipKeepsItsSlowFrames) {
    const AnimationImport imported = MustImport("vfr-3s.mp4");
    const GifPlayback gif = GifPlayback::Play(imported.gif);
    ASSERT_TRUE(gif.ok);
    // Needed before the loop, which reads the first ten frames by index.
    ASSERT_GE(gif.frames.size(), 10u);
    // The first second is at 10 fps: frames of a tenth each.
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(gif.frames[i].delay, 10) << i;
    }
    // 10 + 15 + 20 frames: the last second's 30 fps comes down to 20.
    EXPECT_EQ(gif.frames.size(), 45u);
    // Counted before the last second is thinned out: 10 + 15 + 30 pictures were read, of which 45
    // became frames.
    EXPECT_EQ(imported.report.sourcePictures, 55);
}

TEST(AnimationImporter, TurnsPhoneClipsUprightAfterScaling) {
    // 480 leaves the clip at its own size; 16 makes it shrink as well as turn, which shows whether
    // the two steps fit together.
    for (const int side : {480, 16}) {
        SCOPED_TRACE(side);
        AnimationOptions options;
        options.maxSide = side;
        const AnimationImport imported = MustImport("rotated.mp4", options);
        const GifPlayback gif = GifPlayback::Play(imported.gif);
        ASSERT_TRUE(gif.ok);
        // The limit holds for the longer side: 64 comes down to 16, a quarter, so 32 becomes 8.
        const int w = side == 480 ? 32 : 8, h = side == 480 ? 64 : 16;
        EXPECT_EQ(gif.width, w);
        EXPECT_EQ(gif.height, h);
        const auto& screen = gif.frames.front().screen;
        // Upright: green top left, red bottom left, blue elsewhere.
        EXPECT_LT(ColourDistance(screen.at(w / 8, h / 16), 0, 255, 0), 60);
        // The probes scale with the picture and stay just inside its corners: at 32 x 64 this one
        // is (4, 59), at 8 x 16 it is (1, 14). A clip left lying or turned the wrong way would put
        // other colours there.
        EXPECT_LT(ColourDistance(screen.at(w / 8, h - 1 - h / 16), 255, 0, 0), 60);
        EXPECT_LT(ColourDistance(screen.at(w - 1 - w / 8, h / 2), 0, 0, 255), 60);
        EXPECT_EQ(imported.report.turned, 270);
    }
}

TEST(AnimationImporter, ReadsTheClipsColourSpaceAndRange) {
    // Four blocks of known colours, stored as BT.709 in limited and full range.
    const int blocks[4][3] = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {220, 200, 60}};
    for (const char* file : {"bt709-tv.mp4", "bt709-pc.mp4"}) {
        SCOPED_TRACE(file);
        const AnimationImport imported = MustImport(file);
        const GifPlayback gif = GifPlayback::Play(imported.gif);
        ASSERT_TRUE(gif.ok);
        const auto& screen = gif.frames.front().screen;
        RgbaImage expected(64, 64);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                // The two comparisons give the row and column of the block: pixel (40, 10) has
                // index 0 * 2 + 1 = 1, the green block at the top right.
                const int* c = blocks[(y >= 32) * 2 + (x >= 32)];
                std::uint8_t* px = expected.at(x, y);
                px[0] = static_cast<std::uint8_t>(c[0]);
                px[1] = static_cast<std::uint8_t>(c[1]);
                px[2] = static_cast<std::uint8_t>(c[2]);
                px[3] = 255;
            }
        }
        for (int k = 0; k < 4; ++k) {
            // The centres of the blocks, (16, 16), (48, 16), (16, 48) and (48, 48), away from the
            // edges where colours run together.
            const std::uint8_t* px = screen.at(16 + 32 * (k % 2), 16 + 32 * (k / 2));
            // Tight enough to catch a wrong range: a grey of 200 stored in full range but read as
            // limited would come out at (200 - 16) * 255 / 219, about 214.
            EXPECT_LE(ColourDistance(px, blocks[k][0], blocks[k][1], blocks[k][2]), 6) << "block " << k;
        }
        // The four probes say nothing about the rest of the picture; this compares every pixel.
        EXPECT_GT(test::Psnr(screen, expected), 30);
    }
}

TEST(AnimationImporter, TakesAColourMatrixThatNamesNoneAsUnstated) {
    // The ProRes clip with 255 as each frame's colour matrix: converted as the clip itself, which
    // states none.
    const AnimationImport damaged = MustImport("alpha-prores-matrix-255.mov");
    const AnimationImport plain = MustImport("alpha-prores.mov");
    EXPECT_FALSE(damaged.gif.empty());
    EXPECT_EQ(damaged.gif, plain.gif);
}

TEST(AnimationImporter, AlphaBecomesTransparency) {
    // Frames: left half red; all blue; right half green (the left turns transparent); a yellow
    // square in the middle.
    for (const char* file : {"alpha-vp9.webm", "alpha-prores.mov", "alpha.apng", "alpha.webp"}) {
        SCOPED_TRACE(file);
        const AnimationImport imported = MustImport(file);
        EXPECT_TRUE(imported.report.transparency);
        const GifPlayback gif = GifPlayback::Play(imported.gif);
        ASSERT_TRUE(gif.ok);
        ASSERT_EQ(gif.frames.size(), 4u);
        // The colour counts only where opaque is true; the zeros in the other rows are fillers.
        struct Probe {
            int frame, x, y;
            bool opaque;
            int r, g, b;
        };
        const Probe probes[] = {
            {0, 4, 16, true, 220, 30, 30},   {0, 27, 16, false, 0, 0, 0}, {1, 4, 16, true, 30, 30, 220},
            {1, 27, 16, true, 30, 30, 220},  {2, 4, 16, false, 0, 0, 0},  {2, 27, 16, true, 30, 200, 30},
            {3, 16, 16, true, 240, 240, 40}, {3, 2, 2, false, 0, 0, 0},   {3, 29, 29, false, 0, 0, 0},
        };
        for (const Probe& p : probes) {
            SCOPED_TRACE("frame " + std::to_string(p.frame) + " at " + std::to_string(p.x) + "," +
                         std::to_string(p.y));
            const std::uint8_t* px = gif.frames[static_cast<std::size_t>(p.frame)].screen.at(p.x, p.y);
            // GIF pixels are either there or not, so partial alpha in the source has to fall on
            // one side.
            EXPECT_EQ(px[3] != 0, p.opaque);
            if (p.opaque) {
                EXPECT_LE(ColourDistance(px, p.r, p.g, p.b), 40);
            }
        }
        // The blue frame is cleared away before pixels turn transparent; one transparent entry,
        // inside the colour table.
        EXPECT_EQ(gif.frames[1].disposal, 2);
        // Holds for each frame, even the second, which is blue all over.
        for (const auto& frame : gif.frames) {
            EXPECT_GE(frame.transparentIndex, 0);
            EXPECT_LT(frame.transparentIndex, frame.colours);
        }
    }
}

TEST(AnimationImporter, KeepsSizeAndLengthWithinTheSettings) {
    struct Case {
        const char* name;
        int maxSide;
        double maxSeconds;
        int width, height;
        int length;
        bool cut;
    };
    const Case cases[] = {
        {"defaults", 480, 10, 64, 48, 300, false},
        {"smaller side", 32, 10, 32, 24, 300, false},
        {"first second", 480, 1, 64, 48, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnimationOptions options;
        options.maxSide = c.maxSide;
        options.maxSeconds = c.maxSeconds;
        const AnimationImport imported = MustImport("vfr-3s.mp4", options);
        const GifPlayback gif = GifPlayback::Play(imported.gif);
        ASSERT_TRUE(gif.ok);
        EXPECT_EQ(gif.width, c.width);
        EXPECT_EQ(gif.height, c.height);
        EXPECT_NEAR(gif.Length(), c.length, 5);
        EXPECT_EQ(imported.report.cut, c.cut);
        // The source's figures are the whole clip's (MP4 states them), what was kept beside them.
        EXPECT_NEAR(imported.report.sourceSeconds, 3, 0.05);
        EXPECT_EQ(imported.report.sourcePictures, 55);
        EXPECT_NEAR(imported.report.keptSeconds, c.length / 100.0, 0.05);
        EXPECT_EQ(imported.report.keptPictures, c.cut ? 10 : 55) << "10 fps in the first second";
        const auto changes = imported.report.Changes();
        const bool scaled = std::any_of(changes.begin(), changes.end(),
                                        [](const std::string& s) { return s.rfind("scaled", 0) == 0; });
        EXPECT_EQ(scaled, c.width != 64);
        const bool cutLine = std::any_of(changes.begin(), changes.end(),
                                         [](const std::string& s) { return s.rfind("cut at", 0) == 0; });
        EXPECT_EQ(cutLine, c.cut);
    }
}

// A cut source is reported by its own figures where it states them (MP4 and WebP state their
// length and pictures, WebM only its length), never by the part that was used.
TEST(AnimationImporter, ReportsTheWholeSourceBesideWhatWasKept) {
    struct Case {
        const char* file;
        double sourceSeconds; // 0: not stated
        int sourcePictures;   // 0: not stated
        int keptPictures;
    };
    const Case cases[] = {
        {"vfr-3s.mp4", 3, 55, 3},
        {"alpha.webp", 0.8, 4, 2},
        {"alpha-vp9.webm", 0.4, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        AnimationOptions options;
        options.maxSeconds = 0.25;
        const AnimationImport imported = MustImport(c.file, options);
        const AnimationReport& report = imported.report;
        EXPECT_TRUE(report.cut);
        EXPECT_NEAR(report.sourceSeconds, c.sourceSeconds, 0.01);
        EXPECT_EQ(report.sourcePictures, c.sourcePictures);
        EXPECT_NEAR(report.keptSeconds, 0.25, 0.01);
        EXPECT_EQ(report.keptPictures, c.keptPictures);
        EXPECT_EQ(report.frames, c.keptPictures);
        const auto changes = report.Changes();
        EXPECT_TRUE(std::find(changes.begin(), changes.end(), "cut at 0.25 s") != changes.end());
        EXPECT_FALSE(std::any_of(changes.begin(), changes.end(), [](const std::string& s) {
            return s.rfind("frame rate", 0) == 0;
        })) << "every picture of the part used became a frame";
    }
}

TEST(AnimationImporter, RefusesWhatItCannotOrShouldNotConvert) {
    struct Case {
        const char* file;
        MediaError error;
        DecodeLimits limits;
    };
    DecodeLimits tinyPixels;
    // Below the 64 * 48 = 3072 pixels of one picture in the clip.
    tinyPixels.maxPixels = 1000;
    DecodeLimits fewFrames;
    // The clip has 55 pictures, so the limit is passed early in the decoding.
    fewFrames.maxFrames = 5;
    // The kinds of refusal are kept apart because each calls for a different message. In the WebP
    // row the limit of 2 stands against a file of four frames.
    const Case cases[] = {
        {"text.mp4", MediaError::UnknownFormat, {}},
        {"no-streams.mp4", MediaError::NoPictures, {}},
        {"tone.mp3", MediaError::NoPictures, {}},
        {"still.webp", MediaError::StillPicture, {}},
        {"vfr-3s.mp4", MediaError::TooLarge, tinyPixels},
        {"vfr-3s.mp4", MediaError::TooManyFrames, fewFrames},
        {"alpha.webp", MediaError::TooManyFrames, DecodeLimits{40'000'000, 16384, 2, 256u << 20}},
        {"does-not-exist.mp4", MediaError::Unreadable, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        AnimationOptions options;
        options.limits = c.limits;
        const auto result = AnimationImporter::Import(Fixture(c.file), options);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.failure().error(), c.error) << result.failure().Text();
    }
}

// The limit on pictures is on the frames the GIF keeps: a fast clip decodes many more pictures
// than it keeps, and a clip whose pictures do not move on in time is still stopped.
TEST(AnimationImporter, LimitsTheFramesKeptNotThePicturesDecoded) {
    struct Case {
        const char* name;
        test::ClipSpec clip;
        int maxFrames;
        int frames;
        const char* refusal = ""; // what a refused clip is told
    };
    test::ClipSpec fast;
    fast.rate = 1000;
    fast.pictures = 8000;
    test::ClipSpec slowMotion;
    slowMotion.rate = 600;
    slowMotion.pictures = 5400;
    test::ClipSpec frozen;
    frozen.format = "matroska";
    frozen.frozenClock = true;
    frozen.pictures = 60;
    const Case cases[] = {
        {"8 s at 1000 fps", fast, 5000, 160},
        {"9 s at 600 fps", slowMotion, 5000, 180},
        {"pictures that do not move on in time", frozen, 20, 0,
         "the clip has too many pictures: more than 1000 pictures a second"},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = dir / (c.clip.format == "mp4" ? "clip.mp4" : "clip.mkv");
        ASSERT_EQ(test::ClipWriter::Write(path, c.clip), "");
        AnimationOptions options;
        options.limits.maxFrames = c.maxFrames;
        const auto result = AnimationImporter::Import(path, options);
        if (*c.refusal) {
            EXPECT_EQ(result.ok() ? "converted" : result.failure().Text(), c.refusal);
            continue;
        }
        if (!result.ok()) {
            ADD_FAILURE() << result.failure().Text();
            continue;
        }
        EXPECT_EQ(result->report.frames, c.frames);
        EXPECT_EQ(result->report.keptPictures, c.clip.pictures);
        EXPECT_FALSE(result->report.cut);
    }
}

// Where the clip states its length and rate, a part that would keep more frames than allowed is
// refused before its pictures are decoded, saying why; a part that fits is converted.
TEST(AnimationImporter, RefusesAPartThatCannotFitBeforeDecodingIt) {
    test::TempDir dir;
    test::ClipSpec clip; // 4 s at 25 fps: 20 frames a second kept
    clip.rate = 25;
    clip.pictures = 100;
    test::ClipSpec slow = clip; // 10 s at 10 fps: 100 pictures, each a frame
    slow.rate = 10;
    ASSERT_EQ(test::ClipWriter::Write(dir / "clip.mp4", clip), "");
    ASSERT_EQ(test::ClipWriter::Write(dir / "slow.mp4", slow), "");
    struct Case {
        const char* file;
        double maxSeconds;
        const char* refusal; // empty: converted
    };
    const Case cases[] = {
        {"clip.mp4", 3600,
         "the clip has too many pictures: 4 s at 20 fps would keep 80 frames, more than "
         "the 50 allowed; at most 2.5 s can be kept at that rate"},
        {"clip.mp4", 2.5, ""},
        {"slow.mp4", 3600,
         "the clip has too many pictures: 10 s at 10 fps would keep 100 frames, more than "
         "the 50 allowed; at most 5 s can be kept at that rate"},
        {"slow.mp4", 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " for " + std::to_string(c.maxSeconds) + " s");
        AnimationOptions options;
        options.maxSeconds = c.maxSeconds;
        options.limits.maxFrames = 50;
        double reached = 0;
        const auto result = AnimationImporter::Import(dir / c.file, options, [&](double fraction) {
            reached = std::max(reached, fraction);
            return true;
        });
        if (*c.refusal == 0) {
            EXPECT_TRUE(result.ok() && result->report.frames <= 50)
                << (result.ok() ? std::to_string(result->report.frames) : result.failure().Text());
            continue;
        }
        EXPECT_EQ(result.ok() ? "converted" : result.failure().Text(), c.refusal);
        EXPECT_EQ(reached, 0) << "no picture after the first was decoded";
    }
}

TEST(AnimationImporter, BytesInMemoryOfNoKnownKind) {
    const std::vector<std::uint8_t> empty;
    const std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'};
    const std::vector<std::uint8_t> zeros(4096, 0);
    struct Case {
        const char* name;
        const std::vector<std::uint8_t>& bytes;
        MediaError error;
    };
    // An animated WebP claiming a canvas of 16777216 x 16777216, with nothing after its header.
    const std::vector<std::uint8_t> hugeWebP = {'R', 'I', 'F', 'F', 22,   0,    0,    0,    'W',  'E',
                                                'B', 'P', 'V', 'P', '8',  'X',  10,   0,    0,    0,
                                                2,   0,   0,   0,   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const Case cases[] = {
        {"empty", empty, MediaError::Empty},
        {"a huge WebP canvas", hugeWebP, MediaError::DecodeFailed},
        {"a GIF", gif, MediaError::StoredAsIs},
        {"zeros", zeros, MediaError::UnknownFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = AnimationImporter::Import(MediaSource::FromBytes(c.bytes), {});
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.failure().error(), c.error) << result.failure().Text();
    }
}

// A GIF is the animation as it is unless it goes beyond a bound given for it; then it is
// converted with those bounds alone (its size and length stay where none is given).
TEST(AnimationImporter, ConvertsAGifOnlyBeyondTheBoundsGiven) {
    const std::vector<std::uint8_t> bytes = test::Fixture("animations/transparent.gif"); // 64 x 48, 0.36 s
    struct Case {
        const char* name;
        GifBounds bounds;
        bool converted;
        int width, height;
        int length; // hundredths
        bool cut;
    };
    const Case cases[] = {
        {"no bounds", {}, false, 0, 0, 0, false},
        {"within every bound", {64, 0.36, bytes.size()}, false, 0, 0, 0, false},
        {"smaller side", {32, std::nullopt, std::nullopt}, true, 32, 24, 36, false},
        {"shorter", {std::nullopt, 0.2, std::nullopt}, true, 64, 48, 20, true},
        {"fewer bytes", {std::nullopt, std::nullopt, bytes.size() - 1}, true, 0, 0, 36, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnimationOptions options;
        options.maxSide = 16; // the clip bounds do not hold a GIF: only the ones given for it
        options.maxSeconds = 0.1;
        options.gif = c.bounds;
        const auto result = AnimationImporter::Import(MediaSource::FromBytes(bytes), options);
        if (!c.converted) {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.failure().error(), MediaError::StoredAsIs) << result.failure().Text();
            continue;
        }
        ASSERT_TRUE(result.ok()) << result.failure().Text();
        const GifPlayback gif = GifPlayback::Play(result->gif);
        ASSERT_TRUE(gif.ok);
        EXPECT_EQ(result->report.container, "gif");
        if (c.width > 0) {
            EXPECT_EQ(gif.width, c.width);
            EXPECT_EQ(gif.height, c.height);
        }
        EXPECT_EQ(gif.Length(), c.length);
        EXPECT_EQ(result->report.cut, c.cut);
        if (c.bounds.maxBytes) {
            EXPECT_LE(result->gif.size(), *c.bounds.maxBytes);
        }
        EXPECT_EQ(result->report.sourcePictures, 6);
        EXPECT_NEAR(result->report.sourceSeconds, 0.36, 0.001);
    }
}

// A GIF converted after all keeps its pictures: each frame composed as the player composes it
// (offsets, the three disposals, transparent pixels, interlaced rows, frames past the screen)
// and shown as long as the player shows it (a delay under 5 hundredths for 10).
// Frames that show no pixel of the screen, one restoring what was under it: each draws, saves
// and restores nothing, and the picture goes on as before them.
TEST(AnimationImporter, ConvertsAGifWithFramesOffTheScreen) {
    const std::vector<std::uint8_t> bytes =
        test::EncodeGif(20, 20,
                        {{.width = 20, .height = 20, .rgb = 0xC00000},
                         {.left = 30, .width = 5, .height = 5, .rgb = 0x00C000, .disposal = 3},
                         {.top = 30, .width = 5, .height = 5, .rgb = 0x0000C0, .disposal = 3},
                         {.left = 2, .top = 2, .width = 4, .height = 4, .rgb = 0xC0C000}});
    AnimationOptions options;
    options.gif.maxSide = 10;
    const auto result = AnimationImporter::Import(MediaSource::FromBytes(bytes), options);
    ASSERT_TRUE(result.ok()) << result.failure().Text();
    const GifPlayback gif = GifPlayback::Play(result->gif);
    ASSERT_TRUE(gif.ok);
    const auto& last = gif.At(gif.Length() - 1).screen;
    EXPECT_LE(ColourDistance(last.at(1, 1), 0xC0, 0xC0, 0), 30);
    EXPECT_LE(ColourDistance(last.at(8, 8), 0xC0, 0, 0), 30);
}

TEST(AnimationImporter, AConvertedGifShowsTheOriginalsFramesForTheirTimes) {
    for (const char* name :
         {"offsets.gif", "transparent.gif", "interlaced.gif", "alpha.gif", "past-screen.gif"}) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> bytes = test::Fixture(std::string("animations/") + name);
        const GifPlayback original = GifPlayback::Play(bytes);
        ASSERT_TRUE(original.ok);
        int length = 0;
        for (const auto& frame : original.frames) {
            length += static_cast<int>(GifFrameInfo::ShownDelay(static_cast<std::uint32_t>(frame.delay)));
        }
        // A bound just below the length converts it without leaving a picture out.
        AnimationOptions options;
        options.gif.maxSeconds = (length - 1) / 100.0;
        const auto result = AnimationImporter::Import(MediaSource::FromBytes(bytes), options);
        ASSERT_TRUE(result.ok()) << result.failure().Text();
        const GifPlayback converted = GifPlayback::Play(result->gif);
        ASSERT_TRUE(converted.ok);
        EXPECT_EQ(converted.width, original.width);
        EXPECT_EQ(converted.height, original.height);
        ASSERT_EQ(converted.frames.size(), original.frames.size());
        EXPECT_FALSE(result->report.damaged);
        for (std::size_t i = 0; i < original.frames.size(); ++i) {
            SCOPED_TRACE(i);
            const auto& want = original.frames[i];
            const auto& got = converted.frames[i];
            const int shown =
                static_cast<int>(GifFrameInfo::ShownDelay(static_cast<std::uint32_t>(want.delay)));
            EXPECT_EQ(got.delay, i + 1 < original.frames.size() ? shown : shown - 1);
            for (std::size_t p = 3; p < want.screen.pixels.size(); p += 4) {
                ASSERT_EQ(got.screen.pixels[p], want.screen.pixels[p]) << "alpha at " << p / 4;
            }
            EXPECT_GT(test::Psnr(got.screen, want.screen), 40);
        }
    }
}

TEST(AnimationImporter, RefusesFilesOf4GiBWithoutReadingThem) {
    test::TempDir dir;
    const auto path = dir / "huge.mp4";
    // resize_file works on an existing file only, so an empty one is written first.
    test::WriteBytes(path, {});
    // The cast comes before the shift because 4 << 30 does not fit in a 32-bit int.
    std::filesystem::resize_file(path, std::uint64_t{4} << 30); // sparse: takes no room
    const auto result = AnimationImporter::Import(path, {});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.failure().error(), MediaError::FileTooLarge);
}

TEST(AnimationImporter, TruncatedClipGivesTheFramesThatDecode) {
    // Two outcomes are accepted: either no picture could be decoded and the failure says so, or
    // there is a shorter GIF whose report is marked as damaged.
    const auto result = AnimationImporter::Import(Fixture("truncated.mp4"), {});
    if (!result) {
        // Cut before its first picture: then a clear reason.
        EXPECT_TRUE(result.failure().error() == MediaError::NoFrames ||
                    result.failure().error() == MediaError::DecodeFailed)
            << result.failure().Text();
        return;
    }
    const GifPlayback gif = GifPlayback::Play(result->gif);
    ASSERT_TRUE(gif.ok);
    EXPECT_GE(gif.frames.size(), 1u);
    EXPECT_LT(gif.Length(), 300);
    EXPECT_TRUE(result->report.damaged);
}

TEST(AnimationImporter, ReportsProgressAndCanBeCancelled) {
    std::vector<double> seen;
    // The callback receives the share done so far, and its return value decides whether the import
    // goes on.
    auto done = AnimationImporter::Import(Fixture("vfr-3s.mp4"), {}, [&](double f) {
        seen.push_back(f);
        return true;
    });
    ASSERT_TRUE(done.ok());
    ASSERT_FALSE(seen.empty());
    // Progress must not run backwards; equal values in a row are allowed.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_LE(seen.back(), 1.0);

    // The third call returns false, so the import has to report at least three times before it
    // ends for this to cancel it.
    int calls = 0;
    const auto cancelled =
        AnimationImporter::Import(Fixture("vfr-3s.mp4"), {}, [&](double) { return ++calls < 3; });
    ASSERT_FALSE(cancelled.ok());
    EXPECT_EQ(cancelled.failure().error(), MediaError::Cancelled);
}

TEST(AnimationImporter, QuantisesOnAnyNumberOfThreadsAlike) {
    AnimationOptions one;
    one.threads = 1;
    AnimationOptions four;
    four.threads = 4;
    // Compares the GIFs byte for byte, so the result must not depend on which thread finishes
    // first. Two failed imports would be equal as empty ones, but MustImport has failed the test
    // by then.
    EXPECT_EQ(MustImport("vfr-3s.mp4", one).gif, MustImport("vfr-3s.mp4", four).gif);
}

// A budget's search is led by what each trial foresees of the whole from the part written when
// it went over: however far the quantising threads had got then, the same GIF comes out.
TEST(AnimationImporter, FitsABudgetAlikeOnAnyNumberOfThreads) {
    AnimationOptions options;
    const AnimationImport full = MustImport("vfr-3s.mp4", options);
    options.maxBytes = full.gif.size() / 3;
    options.threads = 1;
    const AnimationImport one = MustImport("vfr-3s.mp4", options);
    for (const unsigned threads : {2u, 4u, 8u, 8u, 8u}) {
        options.threads = threads;
        const AnimationImport many = MustImport("vfr-3s.mp4", options);
        EXPECT_EQ(many.report.trials, one.report.trials) << threads;
        EXPECT_TRUE(many.gif == one.gif)
            << threads << " threads: " << many.gif.size() << " bytes, not " << one.gif.size();
    }
}

TEST(AnimationImporter, FitsTheByteBudgetOrSaysItCannot) {
    AnimationOptions options;
    options.maxSide = 480;
    // Made without a byte budget; its size and width are the measure for the fitted imports below.
    const AnimationImport full = MustImport("vfr-3s.mp4", options);
    for (const double share : {0.7, 0.4, 0.2}) {
        SCOPED_TRACE(share);
        options.maxBytes = static_cast<std::size_t>(double(full.gif.size()) * share);
        const auto fitted = AnimationImporter::Import(Fixture("vfr-3s.mp4"), options);
        // A small share may be out of reach for this clip. That is accepted, but only with this
        // one reason.
        if (!fitted) {
            EXPECT_EQ(fitted.failure().error(), MediaError::BudgetTooSmall);
            continue;
        }
        EXPECT_LE(fitted->gif.size(), *options.maxBytes);
        // The full version is larger than the budget, so the first trial cannot have been enough.
        EXPECT_GT(fitted->report.trials, 1);
        // Something was lowered, in the order size, frame rate, colours.
        const AnimationReport& r = fitted->report;
        EXPECT_TRUE(r.width < full.report.width || r.step > 5 || r.coloursLowered);
        // A step above 5 hundredths means that the frame rate was lowered, which may happen only
        // after the size has been.
        if (r.step > 5) {
            EXPECT_LT(std::max(r.width, r.height), std::max(full.report.width, full.report.height));
        }
        // Colours come last: they may be touched only once the step has reached 25 hundredths, or
        // 4 frames a second.
        if (r.coloursLowered) {
            EXPECT_EQ(r.step, 25);
        }
        EXPECT_TRUE(GifPlayback::Play(fitted->gif).ok);
    }
    // Too little for this clip at even the lowest settings, so the import has to give up and say
    // so.
    options.maxBytes = 200;
    const auto none = AnimationImporter::Import(Fixture("vfr-3s.mp4"), options);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.failure().error(), MediaError::BudgetTooSmall);
    EXPECT_NE(none.failure().detail().find("bytes"), std::string::npos);
}

// A gesture's budget gives up the frame rate (to 10 fps) and the colours (to 64) before the
// pixels, and keeps 240 on the shorter side; the GIF's own budget gives up the pixels first.
// Where nothing fits, the failure carries the smallest bytes made.
TEST(AnimationImporter, AGesturesBudgetGivesUpThePixelsLast) {
    const test::TempDir dir;
    const std::filesystem::path clip = dir / "cartoon.mp4";
    ASSERT_EQ(test::SampleClips::Write(clip, test::SampleKind::Cartoon, 320, 260, 1, 20), "");
    AnimationOptions options;
    const auto full = AnimationImporter::Import(clip, options);
    ASSERT_TRUE(full.ok()) << full.failure().Text();
    ASSERT_EQ(full->report.width, 320);
    options.maxBytes = full->gif.size() * 9 / 20;

    const auto sizeFirst = AnimationImporter::Import(clip, options);
    ASSERT_TRUE(sizeFirst.ok()) << sizeFirst.failure().Text();
    EXPECT_LT(sizeFirst->report.width, 320);
    EXPECT_EQ(sizeFirst->report.step, 5);
    EXPECT_TRUE(sizeFirst->report.sizeLowered);
    EXPECT_FALSE(sizeFirst->report.rateLowered);

    options.budgetOrder = BudgetOrder::PixelsLast;
    const auto pixelsLast = AnimationImporter::Import(clip, options);
    ASSERT_TRUE(pixelsLast.ok()) << pixelsLast.failure().Text();
    const AnimationReport& r = pixelsLast->report;
    EXPECT_LE(pixelsLast->gif.size(), *options.maxBytes);
    EXPECT_GT(r.step, 5);
    EXPECT_LE(r.step, 10);
    EXPECT_GE(r.colours, 64);
    EXPECT_GE(std::min(r.width, r.height), 240);
    EXPECT_TRUE(r.rateLowered) << "what the budget gave up is told";
    EXPECT_EQ(r.sizeLowered, r.width < 320);
    if (r.width < 320) {
        EXPECT_EQ(r.step, 10);
        EXPECT_EQ(r.colours, 64);
    }

    options.maxBytes = 2000;
    const auto none = AnimationImporter::Import(clip, options);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.failure().error(), MediaError::BudgetTooSmall);
    EXPECT_GT(none.failure().smallestBytes(), 2000u);
    EXPECT_LT(none.failure().smallestBytes(), full->gif.size());
}

// Where nothing fits, the smallest bytes the failure gives are those of a GIF that can be made:
// a budget of them fits, and they are fewer than the GIF's without a budget. A clip that moves
// for its first two seconds and then holds still, given up early over a small budget, would be
// foreseen from its moving part at several times its size. One thread, so that frames are
// written (and the encoding given up) while the pictures still move.
TEST(AnimationImporter, WhereNothingFitsTheSmallestGivenIsOneThatFits) {
    const test::TempDir dir;
    const std::filesystem::path clip = dir / "moves-then-still.mp4";
    test::ClipSpec wanted = test::SampleClips::ClipOf(test::SampleKind::Camera, 160, 120, 6, 10);
    const auto paint = wanted.paint;
    wanted.paint = [paint](int n, std::uint8_t* rgba, int stride) { paint(std::min(n, 19), rgba, stride); };
    ASSERT_EQ(test::ClipWriter::Write(clip, wanted), "");
    AnimationOptions options;
    options.threads = 1;
    const auto full = AnimationImporter::Import(clip, options);
    ASSERT_TRUE(full.ok()) << full.failure().Text();

    for (const BudgetOrder order : {BudgetOrder::SizeFirst, BudgetOrder::PixelsLast}) {
        SCOPED_TRACE(static_cast<int>(order));
        options.budgetOrder = order;
        options.maxBytes = 2000;
        const auto none = AnimationImporter::Import(clip, options);
        ASSERT_FALSE(none.ok());
        ASSERT_EQ(none.failure().error(), MediaError::BudgetTooSmall);
        const std::size_t smallest = none.failure().smallestBytes();
        EXPECT_GT(smallest, 2000u);
        EXPECT_LT(smallest, full->gif.size());
        options.maxBytes = smallest;
        const auto fits = AnimationImporter::Import(clip, options);
        ASSERT_TRUE(fits.ok()) << fits.failure().Text();
        EXPECT_LE(fits->gif.size(), smallest);
    }
}

// Flat pictures can take more bytes at lowered settings than at full ones: where nothing fits,
// the smallest given is never more than the GIF made without a budget, and a budget of it fits.
TEST(AnimationImporter, WhereLoweringCostsBytesTheSmallestIsStillOneThatFits) {
    const test::TempDir dir;
    const std::filesystem::path clip = dir / "sticker.apng";
    ASSERT_EQ(test::SampleClips::Write(clip, test::SampleKind::Sticker, 480, 270, 5, 15), "");
    AnimationOptions options;
    const auto full = AnimationImporter::Import(clip, options);
    ASSERT_TRUE(full.ok()) << full.failure().Text();
    options.budgetOrder = BudgetOrder::PixelsLast;
    options.maxBytes = full->gif.size() / 3;
    const auto none = AnimationImporter::Import(clip, options);
    ASSERT_FALSE(none.ok());
    ASSERT_EQ(none.failure().error(), MediaError::BudgetTooSmall);
    const std::size_t smallest = none.failure().smallestBytes();
    EXPECT_LE(smallest, full->gif.size());
    options.maxBytes = smallest;
    const auto fits = AnimationImporter::Import(clip, options);
    ASSERT_TRUE(fits.ok()) << fits.failure().Text();
    EXPECT_LE(fits->gif.size(), smallest);
}

// A clip that holds still for stretches: each still stretch is one frame, shown as long as the
// stretch lasts (the delays add up to the clip), and every picture shows as it was painted
// (within the quantiser's error), its transparency exactly, opaque and with alpha.
TEST(AnimationImporter, MergesStillPicturesAndShowsEachPictureAsPainted) {
    constexpr int kW = 64, kH = 48;
    // Pictures 0-9 still, a box moving in 10-19, still again at 19's from 20 to 39; with alpha,
    // a hole in the middle while the box moves.
    const auto paint = [](bool alpha) {
        return [alpha](int n, std::uint8_t* rgba, int stride) {
            const int at = std::clamp(n, 9, 19) - 9;
            for (int y = 0; y < kH; ++y) {
                for (int x = 0; x < kW; ++x) {
                    std::uint8_t* px = rgba + std::ptrdiff_t{y} * stride + 4 * x;
                    const bool box = x >= 4 * at && x < 4 * at + 12 && y >= 10 && y < 30;
                    px[0] = box ? 230 : static_cast<std::uint8_t>(40 + x * 2);
                    px[1] = box ? 60 : static_cast<std::uint8_t>(90 + y);
                    px[2] = box ? 40 : 160;
                    px[3] =
                        alpha && at > 0 && at < 10 && std::abs(x - 32) < 6 && std::abs(y - 40) < 4 ? 0 : 255;
                }
            }
        };
    };
    struct Case {
        const char* name;
        test::ClipSpec clip;
    };
    // Stored losslessly, so that the stills are still in the clip: a lossy codec's key pictures
    // may bring more noise than merging lets pass.
    test::ClipSpec opaque;
    opaque.format = "matroska";
    opaque.codec = "ffv1";
    opaque.pictures = 40;
    opaque.paint = paint(false);
    test::ClipSpec sticker = opaque;
    sticker.format = "apng";
    sticker.codec = "apng";
    sticker.alpha = true;
    sticker.paint = paint(true);
    const Case cases[] = {{"clip.mkv", opaque}, {"sticker.apng", sticker}};
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(test::ClipWriter::Write(dir / c.name, c.clip), "");
        const AnimationImport imported = MustImport((dir / c.name).c_str());
        const GifPlayback gif = GifPlayback::Play(imported.gif);
        ASSERT_TRUE(gif.ok);
        EXPECT_EQ(gif.Length(), 400);
        // Pictures 0 to 9 in one frame, one frame for each of 10 to 19, and 20 to 39 in 19's.
        ASSERT_EQ(gif.frames.size(), 11u);
        EXPECT_EQ(imported.report.frames, 11);
        EXPECT_EQ(gif.frames.front().delay, 100);
        EXPECT_EQ(gif.frames.back().delay, 210);
        for (int n = 0; n < 40; ++n) {
            SCOPED_TRACE(n);
            RgbaImage want(kW, kH);
            c.clip.paint(n, want.pixels.data(), static_cast<int>(want.stride()));
            const RgbaImage& shown = gif.At(n * 10 + 5).screen;
            for (std::size_t p = 3; p < want.pixels.size(); p += 4) {
                ASSERT_EQ(shown.pixels[p] != 0, want.pixels[p] != 0) << "alpha at " << p / 4;
            }
            // The clip stores 4:2:0 colour: most of what is left is its error, not the GIF's.
            EXPECT_GT(test::Psnr(shown, want), 32);
        }
    }
}

TEST(AnimationImporter, FitSizeKeepsProportions) {
    struct Case {
        int w, h, side, ew, eh;
    };
    // The shorter side follows in proportion: 1080 * 480 / 1920 = 270. For 1000 x 1 that would be
    // 0.48 and for 3 x 5000 about 0.29, so a side is kept at 1 at least. 64 x 48 is within the
    // limit and stays.
    const Case cases[] = {{1920, 1080, 480, 480, 270},
                          {1080, 1920, 480, 270, 480},
                          {64, 48, 480, 64, 48},
                          {1000, 1, 480, 480, 1},
                          {3, 5000, 480, 1, 480}};
    for (const Case& c : cases) {
        EXPECT_EQ(AnimationImporter::FitSize(c.w, c.h, c.side), std::make_pair(c.ew, c.eh));
    }
}

} // namespace
} // namespace korvel::media
