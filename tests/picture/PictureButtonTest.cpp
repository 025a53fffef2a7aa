/*
 * Checks what a picture button paints by encoding small images to PNG streams, giving them to the
 * button and rendering it onto a marker colour. Pixels that keep the marker were not painted,
 * which is how blank faces and transparent parts are recognised. The tests cover scaling to the
 * button, the pressed edge, replacing a picture, a failed decode and switching owner drawing off
 * and on. A button is sized before it is rendered, because the render image takes the widget's
 * size.
 */
#include <cstdint>
#include <string>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPalette>
#include <QPushButton>

#include <gtest/gtest.h>

#include "picture/MemoryStream.h"
#include "picture/PictureButton.h"

namespace korvel {
namespace {

// Opaque and different from the colours the tests paint, so a leftover marker pixel cannot be
// mistaken for picture content.
constexpr QRgb kMarker = 0xFF123456;
const QRgb kRed = qRgb(255, 0, 0), kLime = qRgb(0, 255, 0), kBlue = qRgb(0, 0, 255),
           kYellow = qRgb(255, 255, 0);
const QRgb kMagenta = qRgb(255, 0, 255);

QImage Solid(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Four quadrants: red, lime / blue, yellow (bottom right transparent if asked).
QImage Quadrants(int width, int height, bool clearCorner = false) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // With an odd size the middle column or row would belong to the right or bottom half;
            // the tests use even sizes, so the quadrants are equal.
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            image.setPixel(x, y,
                           clearCorner && right && bottom ? 0
                           : bottom                       ? (right ? kYellow : kBlue)
                                                          : (right ? kLime : kRed));
        }
    }
    return image;
}

MemoryStreamPtr StreamOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // PNG is lossless and keeps alpha, so the tests can compare pixels exactly after decoding.
    image.save(&buffer, "PNG");
    // The encoded bytes are local and vanish on return, so this relies on the stream having its
    // own copy.
    return MakeMemoryStream(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                            static_cast<std::uint32_t>(bytes.size()));
}

MemoryStreamPtr Garbage() {
    // Starts with a GIF signature, but the three bytes after it are too few for the screen
    // descriptor, so decoding has to fail.
    static const std::uint8_t kBytes[] = {'G', 'I', 'F', '8', '9', 'a', 1, 2, 3};
    return MakeMemoryStream(kBytes, sizeof kBytes);
}

// What the widget paints by itself: rendered onto the marker colour without its background.
QImage Render(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(kMarker);
    // Passing DrawChildren alone leaves out DrawWindowBackground, which is on by default and would
    // paint over the marker.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void ExpectEverywhere(const QImage& image, QRgb colour, const std::string& what) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The fatal assertion leaves only this helper, at the first wrong pixel; the calling
            // test goes on.
            ASSERT_EQ(image.pixel(x, y), colour) << what << " at " << x << "," << y;
        }
    }
}

TEST(PictureButton, PaintsNothingBeforeItHasAPicture) {
    CPictureButton button;
    button.resize(16, 16);
    EXPECT_FALSE(button.HasPicture());
    // The pressed state is included because a button without a picture must not paint its sunken
    // edge either.
    for (bool down : {false, true}) {
        button.setDown(down);
        ExpectEverywhere(Render(button), kMarker, down ? "pressed" : "released");
    }
}

TEST(PictureButton, ShowsTheWholePictureSqueezedToTheButton) {
    struct Case {
        QSize picture, button;
    };
    const Case cases[] = {
        {{32, 32}, {16, 16}}, // half size
        {{10, 10}, {20, 10}}, // proportions not kept
        {{8, 8}, {24, 16}},
    };
    for (const auto& c : cases) {
        CPictureButton button;
        button.resize(c.button);
        EXPECT_TRUE(button.SetPicture(StreamOf(Quadrants(c.picture.width(), c.picture.height()))));
        EXPECT_TRUE(button.HasPicture());
        const QImage face = Render(button);
        // The same pattern drawn directly at the button's size is the reference. Both sizes are
        // even, so the quadrant borders land between pixels: for 8 x 8 in 24 x 16 the middle
        // column 4 scales to 12 and the middle row 4 to 8. Smoothing would mix colours there and
        // fail the exact comparison.
        const QImage expected = Quadrants(c.button.width(), c.button.height());
        for (int y = 0; y < face.height(); ++y) {
            for (int x = 0; x < face.width(); ++x) {
                ASSERT_EQ(face.pixel(x, y), expected.pixel(x, y))
                    << c.button.width() << "x" << c.button.height() << " at " << x << "," << y;
            }
        }
    }
}

TEST(PictureButton, TransparentPartsOfThePictureShowWhatIsBehind) {
    CPictureButton button;
    button.resize(16, 16);
    button.SetPicture(StreamOf(Quadrants(16, 16, true)));
    const QImage face = Render(button);
    EXPECT_EQ(face.pixel(4, 4), kRed);
    // (12, 12) lies in the cleared quadrant, which starts at (8, 8); the marker must show through
    // instead of black.
    EXPECT_EQ(face.pixel(12, 12), kMarker);
}

TEST(PictureButton, HeldDownShowsASunkenEdgeOverThePicture) {
    CPictureButton button;
    button.resize(16, 16);
    QPalette palette = button.palette();
    // The four edge colours are set to distinct values so that a swapped ring or side shows up,
    // which a style's similar greys could hide.
    palette.setColor(QPalette::Dark, QColor(0x80, 0x10, 0x10));
    palette.setColor(QPalette::Light, QColor(0xF0, 0xF0, 0x10));
    palette.setColor(QPalette::Shadow, QColor(0x10, 0x10, 0x80));
    palette.setColor(QPalette::Midlight, QColor(0x10, 0xC0, 0xC0));
    button.setPalette(palette);
    button.SetPicture(StreamOf(Solid(16, 16, kMagenta)));

    button.setDown(true);
    const QImage down = Render(button);
    // The rings' sides, corners aside: outer dark/light, inner shadow/midlight.
    for (int i = 2; i < 14; ++i) {
        // On a 16 x 16 face the outer ring lies at 0 and 15 and the inner one at 1 and 14. Running
        // i from 2 to 13 avoids the corners, where two sides meet.
        EXPECT_EQ(QColor(down.pixel(i, 0)), palette.dark().color()) << "top " << i;
        EXPECT_EQ(QColor(down.pixel(0, i)), palette.dark().color()) << "left " << i;
        EXPECT_EQ(QColor(down.pixel(i, 15)), palette.light().color()) << "bottom " << i;
        EXPECT_EQ(QColor(down.pixel(15, i)), palette.light().color()) << "right " << i;
        EXPECT_EQ(QColor(down.pixel(i, 1)), palette.shadow().color()) << "inner top " << i;
        EXPECT_EQ(QColor(down.pixel(1, i)), palette.shadow().color()) << "inner left " << i;
        EXPECT_EQ(QColor(down.pixel(i, 14)), palette.midlight().color()) << "inner bottom " << i;
        EXPECT_EQ(QColor(down.pixel(14, i)), palette.midlight().color()) << "inner right " << i;
    }
    for (int y = 2; y < 14; ++y) {
        for (int x = 2; x < 14; ++x) {
            // Inside the two rings the picture stays in place, neither shifted nor tinted by the
            // press.
            ASSERT_EQ(down.pixel(x, y), kMagenta) << x << "," << y;
        }
    }

    button.setDown(false);
    ExpectEverywhere(Render(button), kMagenta, "released");
}

TEST(PictureButton, ASecondPictureReplacesTheFirst) {
    CPictureButton button;
    button.resize(16, 16);
    button.SetPicture(StreamOf(Solid(16, 16, kRed)));
    ExpectEverywhere(Render(button), kRed, "first");
    // The second picture is smaller than the first, so red would remain around it if it were not
    // stretched over the whole face.
    button.SetPicture(StreamOf(Solid(4, 4, kBlue)));
    ExpectEverywhere(Render(button), kBlue, "second");
}

TEST(PictureButton, APictureThatDoesNotDecodeLeavesTheFaceBlank) {
    CPictureButton button;
    button.resize(16, 16);
    button.SetPicture(StreamOf(Solid(16, 16, kRed)));
    EXPECT_FALSE(button.SetPicture(Garbage()));
    // HasPicture stays true after a failed decode, so it does not tell whether there is anything
    // to draw; picture().IsEmpty() does. The red picture set before must be gone as well.
    EXPECT_TRUE(button.HasPicture());
    EXPECT_TRUE(button.picture().IsEmpty());
    ExpectEverywhere(Render(button), kMarker, "after a failed decode");
}

TEST(PictureButton, WithoutOwnerDrawItIsAnOrdinaryPushButton) {
    CPictureButton button;
    button.resize(80, 24);
    button.setText(QStringLiteral("Load Image"));
    button.SetPicture(StreamOf(Solid(16, 16, kRed)));
    button.SetOwnerDraw(false);
    EXPECT_FALSE(button.IsOwnerDraw());

    // An ordinary button with the same text and size serves as the reference, which keeps the test
    // independent of the current style.
    QPushButton plain(QStringLiteral("Load Image"));
    plain.resize(80, 24);
    const QImage face = Render(button);
    // Without this check the comparison below would also pass if neither button painted anything.
    EXPECT_NE(face, Solid(80, 24, kMarker));
    EXPECT_EQ(face, Render(plain));
    EXPECT_EQ(button.text(), QStringLiteral("Load Image"));

    // The picture set earlier is kept while owner drawing is off and appears again without another
    // SetPicture call.
    button.SetOwnerDraw(true);
    ExpectEverywhere(Render(button), kRed, "owner-draw again");
}

} // namespace
} // namespace korvel
