/*
 * Checks the quantiser on small pictures built in memory: cutting alpha to fully on or off,
 * reducing a picture to a palette with indices, and judging whether two pictures look the same.
 * Expected results are worked out from the input pixels, so no image files are needed. The loops
 * name the case at hand with SCOPED_TRACE, so a failure tells which input caused it.
 */
#include <functional>

#include <gtest/gtest.h>

#include "media/FrameQuantiser.h"

namespace korvel::media {
namespace {

TEST(FrameQuantiser, CutsAlphaAtHalf) {
    struct Case {
        std::uint8_t alpha;
        bool opaque;
    };
    // 127 and 128 sit on either side of the threshold. The other values show that faint alpha is
    // dropped and partial alpha becomes exactly 255.
    const Case cases[] = {{0, false}, {1, false}, {127, false}, {128, true}, {200, true}, {255, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.alpha));
        RgbaImage image(1, 1);
        image.pixels = {10, 20, 30, c.alpha};
        FrameQuantiser::CutAlpha(image);
        // A pixel that is cut loses its colour as well: 10, 20, 30 becomes 0, 0, 0, not just alpha
        // 0.
        const std::vector<std::uint8_t> expected =
            c.opaque ? std::vector<std::uint8_t>{10, 20, 30, 255} : std::vector<std::uint8_t>{0, 0, 0, 0};
        EXPECT_EQ(image.pixels, expected);
    }
}

TEST(FrameQuantiser, KeepsFewColoursExactlyAndTransparencyApart) {
    // Four colours and transparent pixels in stripes; 16 x 8.
    const std::uint8_t colours[4][3] = {{250, 10, 10}, {10, 250, 10}, {10, 10, 250}, {128, 128, 128}};
    RgbaImage image(16, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            std::uint8_t* px = image.at(x, y);
            // Columns 4, 9 and 14 are left as the constructor made them, so the test relies on a
            // new image being transparent.
            if (x % 5 == 4) {
                continue; // transparent
            }
            // Neighbours along a row or column get different colours, so any error carried from
            // one pixel to the next would show up as a wrong colour.
            const std::uint8_t* c = colours[(x + y) % 4];
            px[0] = c[0], px[1] = c[1], px[2] = c[2], px[3] = 255;
        }
    }
    const RgbaImage source = image;
    // With so few colours each can have its own palette entry, which leaves dithering no error to
    // spread; full strength must therefore give the same exact colours as none.
    for (const float dither : {0.0f, 1.0f}) {
        SCOPED_TRACE(dither);
        IndexedFrame frame;
        FrameQuantiser::Settings settings;
        settings.dither = dither;
        ASSERT_TRUE(FrameQuantiser::Quantise(source, settings, frame).ok());
        ASSERT_EQ(frame.indices.size(), 16u * 8u);
        // Indices are bytes and one value is kept for transparency, so 255 colours are the most a
        // palette can have.
        EXPECT_LE(frame.palette.size(), 255u);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 16; ++x) {
                const std::uint8_t index = frame.indices[std::size_t(y) * 16 + std::size_t(x)];
                const std::uint8_t* px = source.at(x, y);
                if (px[3] == 0) {
                    EXPECT_EQ(index, IndexedFrame::kTransparent);
                    continue;
                }
                // An assertion that stops the test, because the lines below use the index to read
                // the palette.
                ASSERT_LT(index, frame.palette.size());
                EXPECT_EQ(frame.palette[index][0], px[0]);
                EXPECT_EQ(frame.palette[index][1], px[1]);
                EXPECT_EQ(frame.palette[index][2], px[2]);
            }
        }
        // The frame must carry the picture as it was given, not the version reduced to the
        // palette.
        EXPECT_EQ(frame.source.pixels, source.pixels);
    }
}

// Red and green alone make each of the 4096 pixels a different colour, far more than any limit
// tried here. The largest value is 252, so no channel wraps.
TEST(FrameQuantiser, HoldsToTheColourLimit) {
    RgbaImage gradient(64, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            std::uint8_t* px = gradient.at(x, y);
            px[0] = static_cast<std::uint8_t>(x * 4), px[1] = static_cast<std::uint8_t>(y * 4);
            px[2] = static_cast<std::uint8_t>((x + y) * 2), px[3] = 255;
        }
    }
    for (const int limit : {255, 64, 16, 2}) {
        SCOPED_TRACE(limit);
        IndexedFrame frame;
        FrameQuantiser::Settings settings;
        settings.colours = limit;
        ASSERT_TRUE(FrameQuantiser::Quantise(gradient, settings, frame).ok());
        EXPECT_LE(frame.palette.size(), std::size_t(limit));
        // The picture is fully opaque, so each index has to name a palette entry.
        for (const std::uint8_t index : frame.indices) {
            ASSERT_LT(index, frame.palette.size());
        }
    }
}

// Pictures look the same (and a frame is merged into the one before) within a clip's coding
// noise: a few levels here and there, never a pixel turned transparent, a fade of its own step or
// a small thing that moves.
TEST(FrameQuantiser, TellsPicturesThatLookTheSame) {
    // Builds a gradient and lets the callback alter each pixel after it is filled. Red ends at 184
    // and green at 173, so the few levels added by the cases cannot wrap.
    const auto picture = [](auto change) {
        RgbaImage image(32, 32);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                std::uint8_t* px = image.at(x, y);
                px[0] = static_cast<std::uint8_t>(60 + x * 4), px[1] = static_cast<std::uint8_t>(80 + y * 3);
                px[2] = 120, px[3] = 255;
                change(x, y, px);
            }
        }
        return image;
    };
    const RgbaImage base = picture([](int, int, std::uint8_t*) {});
    struct Case {
        const char* name;
        std::function<void(int, int, std::uint8_t*)> change;
        bool same;
    };
    // The cases come in pairs around the limits. 6 levels on the 32 diagonal pixels pass while 7
    // on a single pixel fail; 2 levels of red on a third of the pixels pass while 2 on all
    // channels everywhere fail, as that shifts the whole picture.
    const Case cases[] = {
        {"the same", [](int, int, std::uint8_t*) {}, true},
        {"noise of a level or two",
         [](int x, int y, std::uint8_t* px) { px[0] += (x * 7 + y) % 3 == 0 ? 2 : 0; }, true},
        {"6 levels at a few pixels", [](int x, int y, std::uint8_t* px) { px[1] += x == y ? 6 : 0; }, true},
        {"7 levels at one pixel", [](int x, int y, std::uint8_t* px) { px[2] += x == 3 && y == 5 ? 7 : 0; },
         false},
        {"a fade of 2 levels", [](int, int, std::uint8_t* px) { px[0] += 2, px[1] += 2, px[2] += 2; }, false},
        {"a moving pointer",
         [](int x, int y, std::uint8_t* px) {
             // Just 6 pixels change, but by 60 levels or more, so a small area must not be
             // averaged away.
             if (x < 2 && y < 3)
                 px[0] = 0;
         },
         false},
        {"a pixel turned transparent",
         [](int x, int y, std::uint8_t* px) { px[3] = x == 9 && y == 9 ? 0 : 255; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FrameQuantiser::LooksTheSame(base, picture(c.change)), c.same);
    }
    // Pictures of different sizes never count as the same, even when only one row is missing.
    EXPECT_FALSE(FrameQuantiser::LooksTheSame(base, RgbaImage(32, 31)));
}

} // namespace
} // namespace korvel::media
