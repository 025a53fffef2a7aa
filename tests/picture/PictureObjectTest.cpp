/*
 * Checks loading, measuring and drawing of a picture object. Images are encoded to memory streams,
 * loaded, and drawn onto marker-coloured targets whose resolution the test chooses, so that
 * untouched pixels can be recognised. The size is expected in HIMETRIC units and, for a given
 * device, in that device's pixels. Drawing is expected to start at the origin and to use the
 * picture's own size when the rectangle is all zero. An empty object reports zero sizes and paints
 * nothing.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "picture/MemoryStream.h"
#include "picture/PictureObject.h"

namespace korvel {
namespace {

constexpr QRgb kMarker = 0xFF123456;
const QRgb kRed = qRgb(255, 0, 0), kLime = qRgb(0, 255, 0), kBlue = qRgb(0, 0, 255),
           kYellow = qRgb(255, 255, 0);

// A picture in four quadrants: red, lime / blue, yellow; bottom right transparent if asked.
QImage Quadrants(int width, int height, bool clearCorner = false) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            QRgb colour = bottom ? (right ? kYellow : kBlue) : (right ? kLime : kRed);
            if (clearCorner && right && bottom) {
                // Zero is fully transparent, not just black, so a correct draw leaves the target's
                // pixel there.
                colour = 0;
            }
            image.setPixel(x, y, colour);
        }
    }
    return image;
}

MemoryStreamPtr StreamOf(const QImage& image, const char* format = "PNG") {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // PNG and BMP, the two formats used here, are both lossless, so a decoded picture can be
    // compared exactly.
    image.save(&buffer, format);
    return MakeMemoryStream(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                            static_cast<std::uint32_t>(bytes.size()));
}

MemoryStreamPtr Garbage() {
    const std::string text = "not a picture at all";
    return MakeMemoryStream(reinterpret_cast<const std::uint8_t*>(text.data()),
                            static_cast<std::uint32_t>(text.size()));
}

QImage Target(int width, int height, int dpiX = 96, int dpiY = 96) {
    QImage target(width, height, QImage::Format_ARGB32);
    target.fill(kMarker);
    // QImage stores its resolution in dots per metre, and an inch is 0.0254 m: 96 dpi becomes
    // 3780, which reads back as 96 after rounding.
    target.setDotsPerMeterX(qRound(dpiX / 0.0254));
    target.setDotsPerMeterY(qRound(dpiY / 0.0254));
    return target;
}

QImage DrawOnto(CPictureObject& picture, QImage target, QRect rect) {
    // The target came in by value, so painting leaves the caller's image alone. The painter has to
    // end before the image is returned, since it must not stay active on a device that goes away.
    QPainter painter(&target);
    picture.Draw(painter, rect);
    painter.end();
    return target;
}

// The quadrant colour of (x, y) on a picture stretched to width x height, or the marker outside.
QRgb Stretched(int x, int y, int width, int height) {
    // Width and height are exclusive: a picture drawn 16 wide covers columns 0 to 15, and column
    // 16 must still hold the marker.
    if (x >= width || y >= height) {
        return kMarker;
    }
    const bool right = x >= width / 2;
    const bool bottom = y >= height / 2;
    return bottom ? (right ? kYellow : kBlue) : (right ? kLime : kRed);
}

void ExpectStretched(const QImage& target, int width, int height, const std::string& what) {
    for (int y = 0; y < target.height(); ++y) {
        for (int x = 0; x < target.width(); ++x) {
            ASSERT_EQ(target.pixel(x, y), Stretched(x, y, width, height)) << what << " at " << x << "," << y;
        }
    }
}

TEST(PictureObject, LoadReplacesOrEmptiesThePicture) {
    CPictureObject picture;
    EXPECT_TRUE(picture.IsEmpty());
    EXPECT_TRUE(picture.LoadFromStream(StreamOf(Quadrants(32, 16))));
    ASSERT_FALSE(picture.IsEmpty());
    EXPECT_EQ(picture.image().size(), QSize(32, 16));
    // 32 pixels at 96 dpi are 846.67 units and 16 are 423.33, each rounded to the nearest.
    EXPECT_EQ(picture.GetWidthHimetric(), 847);
    EXPECT_EQ(picture.GetHeightHimetric(), 423);

    EXPECT_TRUE(picture.LoadFromStream(StreamOf(Quadrants(8, 4), "BMP")));
    EXPECT_EQ(picture.image().size(), QSize(8, 4));

    // A failed decode drops the old picture; so does a null stream.
    for (const MemoryStreamPtr& bad : {Garbage(), MemoryStreamPtr(), MakeMemoryStream(nullptr, 0)}) {
        // Loading a good picture in each round makes sure that the bad stream is what empties the
        // object. The three bad ones are undecodable text, a null pointer and an existing stream
        // without bytes.
        picture.LoadFromStream(StreamOf(Quadrants(8, 4)));
        ASSERT_FALSE(picture.IsEmpty());
        EXPECT_FALSE(picture.LoadFromStream(bad));
        EXPECT_TRUE(picture.IsEmpty());
        EXPECT_EQ(picture.GetSizeInPixels(), QSize(0, 0));
        EXPECT_EQ(picture.GetWidthHimetric(), 0);
    }
}

TEST(PictureObject, TheStreamMayGoRightAfterTheLoad) {
    CPictureObject picture;
    {
        MemoryStreamPtr stream = StreamOf(Quadrants(32, 16));
        picture.LoadFromStream(stream);
    }
    // Drawing happens after the block has released the stream, so the picture must not depend on
    // it any more.
    ExpectStretched(DrawOnto(picture, Target(40, 20), QRect()), 32, 16, "after the stream is gone");
}

TEST(PictureObject, SizeInPixelsFollowsTheDevicesDpi) {
    CPictureObject empty;
    // Different resolutions for the two axes reveal a mix-up of horizontal and vertical dpi.
    const QImage device = Target(1, 1, 192, 48);
    EXPECT_EQ(empty.GetSizeInPixels(), QSize(0, 0));
    EXPECT_EQ(empty.GetSizeInPixels(&device), QSize(0, 0));

    CPictureObject picture;
    picture.LoadFromStream(StreamOf(Quadrants(48, 96))); // 1270 x 2540 HIMETRIC
    EXPECT_EQ(picture.GetWidthHimetric(), 1270);
    EXPECT_EQ(picture.GetHeightHimetric(), 2540);
    EXPECT_EQ(picture.GetSizeInPixels(), QSize(48, 96));
    const QImage at96 = Target(1, 1);
    EXPECT_EQ(picture.GetSizeInPixels(&at96), QSize(48, 96));
    // 1270 * 192 / 2540 gives a width of 96, and 2540 * 48 / 2540 a height of 48.
    EXPECT_EQ(picture.GetSizeInPixels(&device), QSize(96, 48)); // horizontal dpi for the width
}

TEST(PictureObject, DrawsStretchedAtTheOrigin) {
    CPictureObject picture;
    picture.LoadFromStream(StreamOf(Quadrants(32, 16)));
    struct Case {
        QRect rect;
        int width, height;
        const char* what;
    };
    const Case cases[] = {
        {QRect(0, 0, 0, 0), 32, 16, "all zero: its own size"},
        {QRect(), 32, 16, "a null rectangle is all zero too"},
        {QRect(0, 0, 16, 16), 16, 16, "squeezed into 16 x 16"},
        {QRect(5, 7, 16, 16), 16, 16, "left and top are not used"},
        {QRect(0, 0, 40, 10), 40, 10, "stretched"},
    };
    for (const auto& c : cases) {
        // The 40 x 20 target is larger than the drawn area in each case, so painting too far or at
        // an offset such as (5, 7) hits marker pixels and fails.
        ExpectStretched(DrawOnto(picture, Target(40, 20), c.rect), c.width, c.height, c.what);
    }
    // The own size is in the painter's device pixels.
    ExpectStretched(DrawOnto(picture, Target(70, 40, 192, 192), QRect()), 64, 32, "own size at 192 dpi");
}

TEST(PictureObject, DrawsWithoutSmoothingAndLeavesTransparentPixels) {
    CPictureObject picture;
    QImage twoPixels(2, 1, QImage::Format_ARGB32);
    twoPixels.setPixel(0, 0, kRed);
    twoPixels.setPixel(1, 0, kBlue);
    picture.LoadFromStream(StreamOf(twoPixels));
    const QImage stretched = DrawOnto(picture, Target(20, 10), QRect(0, 0, 20, 10));
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x) {
            // Two pixels stretched to twenty put the border at x = 10; smoothing would blend red
            // and blue around it.
            ASSERT_EQ(stretched.pixel(x, y), x < 10 ? kRed : kBlue) << x << "," << y;
        }
    }

    // Transparent pixels leave the target, whatever mode the caller's painter was in; the
    // painter's state is the caller's again afterwards.
    picture.LoadFromStream(StreamOf(Quadrants(32, 16, true)));
    QImage target = Target(32, 16);
    QPainter painter(&target);
    // Source mode would write transparent pixels over the target and erase the marker. Together
    // with the smoothing hint it is the opposite of what Draw needs, so Draw has to set its own
    // state.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    picture.Draw(painter, QRect());
    // Draw must put back the mode and the hint it changed, or the caller's next drawing would come
    // out differently.
    EXPECT_EQ(painter.compositionMode(), QPainter::CompositionMode_Source);
    EXPECT_TRUE(painter.testRenderHint(QPainter::SmoothPixmapTransform));
    painter.end();
    EXPECT_EQ(target.pixel(0, 0), kRed);
    // The cleared quadrant starts at (16, 8), so this point and the far corner must keep the
    // marker, while (12, 12) is still in the blue one.
    EXPECT_EQ(target.pixel(20, 12), kMarker);
    EXPECT_EQ(target.pixel(31, 15), kMarker);
    EXPECT_EQ(target.pixel(12, 12), kBlue);
}

TEST(PictureObject, EmptyDrawsNothing) {
    CPictureObject picture;
    for (const QRect& rect : {QRect(), QRect(0, 0, 16, 16)}) {
        QImage target = Target(16, 16);
        QPainter painter(&target);
        picture.Draw(painter, rect);
        painter.end();
        // A fresh target is the reference; with a null rectangle as with a real one, no pixel may
        // change.
        EXPECT_EQ(target, Target(16, 16));
    }
}

} // namespace
} // namespace korvel
