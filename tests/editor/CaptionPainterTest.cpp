#include <QFontDatabase>

#include <gtest/gtest.h>

#include "editor/CaptionPainter.h"

namespace korvel {
namespace {

// The rows of @p overlay that hold white, and whether it holds dark outline pixels.
struct Drawn {
    int firstRow = -1;
    int lastRow = -1;
    bool outline = false;
};

Drawn Look(const media::RgbaImage& overlay) {
    Drawn drawn;
    for (int y = 0; y < overlay.height; ++y) {
        for (int x = 0; x < overlay.width; ++x) {
            const std::uint8_t* px = overlay.at(x, y);
            if (px[3] == 255 && px[0] > 240 && px[1] > 240 && px[2] > 240) {
                drawn.firstRow = drawn.firstRow < 0 ? y : drawn.firstRow;
                drawn.lastRow = y;
            }
            drawn.outline = drawn.outline || (px[3] == 255 && px[0] < 40);
        }
    }
    return drawn;
}

TEST(CaptionPainter, DrawsOneWhiteOutlinedLineAtTheTopOrTheBottom) {
    struct Case {
        CaptionPainter::Place place;
        int width, height;
    };
    const Case cases[] = {
        {CaptionPainter::Place::Top, 480, 270},
        {CaptionPainter::Place::Bottom, 480, 270},
        {CaptionPainter::Place::Bottom, 270, 480},
    };
    for (const Case& c : cases) {
        const CaptionPainter caption(QStringLiteral("Well done!"), c.place);
        const media::RgbaImage overlay = caption.Painter()(c.width, c.height);
        ASSERT_EQ(overlay.width, c.width);
        ASSERT_EQ(overlay.height, c.height);
        const Drawn drawn = Look(overlay);
        ASSERT_GE(drawn.firstRow, 0);
        EXPECT_TRUE(drawn.outline);
        if (c.place == CaptionPainter::Place::Top) {
            EXPECT_LT(drawn.lastRow, c.height / 4);
        } else {
            EXPECT_GT(drawn.firstRow, c.height * 3 / 4);
        }
        // Transparent where no text stands.
        EXPECT_EQ(overlay.at(c.width / 2, c.height / 2)[3], 0);
    }
}

TEST(CaptionPainter, ShrinksALongLineToTheWidthAndRefusesOneTooLongAtTheSmallestSize) {
    const CaptionPainter shortLine(QStringLiteral("Hi"), CaptionPainter::Place::Bottom);
    const CaptionPainter longLine(QStringLiteral("A caption a good deal longer than the short one"),
                                  CaptionPainter::Place::Bottom);
    const CaptionPainter tooLong(QString(QStringLiteral("far too long ")).repeated(20),
                                 CaptionPainter::Place::Top);
    const auto big = shortLine.FittedPixels(480, 270);
    const auto small = longLine.FittedPixels(480, 270);
    ASSERT_TRUE(big && small);
    EXPECT_LT(*small, *big);
    EXPECT_GE(*small, CaptionPainter::kSmallestPixels);
    EXPECT_FALSE(tooLong.Fits(480, 270));
    // A smaller picture makes the same line smaller, or too long.
    const auto smaller = longLine.FittedPixels(240, 135);
    EXPECT_TRUE(!smaller || *smaller < *small);
}

// An emoji comes through the colour emoji font in its colours, beside outlined text, also when
// the caption is drawn again (as the byte budget does at each size it tries).
TEST(CaptionPainter, DrawsEmojiInTheirColours) {
    if (!QFontDatabase::families().contains(QStringLiteral("Noto Color Emoji"))) {
        GTEST_SKIP() << "no colour emoji font installed";
    }
    const CaptionPainter caption(QString::fromUtf8("Hi \xF0\x9F\x91\x8B there"),
                                 CaptionPainter::Place::Bottom);
    for (const int side : {480, 320, 480}) {
        SCOPED_TRACE(side);
        const media::RgbaImage overlay = caption.Painter()(side, side);
        int coloured = 0;
        for (int y = 0; y < overlay.height; ++y) {
            for (int x = 0; x < overlay.width; ++x) {
                const std::uint8_t* px = overlay.at(x, y);
                // The waving hand's yellow: neither the white text nor its dark outline.
                coloured += px[3] > 200 && px[0] > 200 && px[1] > 120 && px[2] < 100;
            }
        }
        EXPECT_GT(coloured, side / 4);
        EXPECT_TRUE(Look(overlay).outline);
    }
}

} // namespace
} // namespace korvel
