/*
 * Checks classes that change a QPainter or its target for the length of a scope. COffscreenDC
 * collects drawing in a bitmap and copies its rectangle to the target when it is destroyed, while
 * the pen, brush and font weight selections put back what they replaced. The inner braces are
 * therefore part of the tests: the checks after a closing brace see the effect of the destructors.
 * The painter has to outlive these objects, as they still use it at their end.
 */
#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "menus/BrushSelection.h"
#include "menus/FontWeightSelection.h"
#include "menus/OffscreenDC.h"
#include "menus/PenSelection.h"

namespace korvel {
namespace {

TEST(OffscreenDC, CoversTheTargetsClipBoxForAnEmptyRectangle) {
    QImage target(120, 80, QImage::Format_RGB32);
    QPainter painter(&target);
    {
        const COffscreenDC buffer(painter, QRect());
        EXPECT_EQ(buffer.DrawingRect(), QRect(0, 0, 120, 80));
    }
    // With a clip set, an empty rectangle means the clip box. The bitmap runs from the origin to
    // that box's lower right corner: 10 + 30 by 20 + 40, or 40 x 60.
    painter.setClipRect(QRect(10, 20, 30, 40));
    const COffscreenDC buffer(painter, QRect());
    EXPECT_EQ(buffer.DrawingRect(), QRect(10, 20, 30, 40));
    EXPECT_EQ(buffer.Bitmap().size(), QSize(40, 60));
}

TEST(OffscreenDC, DrawsOnlyInsideItsRectangleAndCopiesExactlyThatBack) {
    QImage target(240, 100, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    {
        // A QRect made from two points includes both, so this band is 200 x 20, covering x 0 to
        // 199 and y 40 to 59.
        COffscreenDC buffer(painter, QRect(QPoint(0, 40), QPoint(199, 59)));
        EXPECT_EQ(buffer.Bitmap().size(), QSize(200, 60)) << "from the origin to the lower right corner";
        buffer.fillRect(QRect(0, 0, 240, 100), Qt::red); // in the target's coordinates
        EXPECT_EQ(target.pixel(100, 50), qRgb(255, 255, 255)) << "nothing reaches the target before the end";
        EXPECT_EQ(buffer.Bitmap().pixel(100, 10), qRgb(0, 0, 0)) << "outside the rectangle is not drawable";
    }
    painter.end();
    // Two opposite corners of the band are red, and the pixels just above, below and to the right
    // of it are still white, so the copy is exact to the pixel although the fill was larger.
    EXPECT_EQ(target.pixel(0, 40), qRgb(255, 0, 0));
    EXPECT_EQ(target.pixel(199, 59), qRgb(255, 0, 0));
    EXPECT_EQ(target.pixel(0, 39), qRgb(255, 255, 255));
    EXPECT_EQ(target.pixel(0, 60), qRgb(255, 255, 255));
    EXPECT_EQ(target.pixel(200, 50), qRgb(255, 255, 255));
}

TEST(OffscreenDC, RespectsThePixelRatioOfItsTarget) {
    QImage target(200, 100, QImage::Format_RGB32);
    target.setDevicePixelRatio(2);
    target.fill(Qt::white);
    QPainter painter(&target);
    {
        // The rectangle is in logical units and the bitmap in device pixels: the corner at 30, 15
        // doubles to 60 x 30.
        COffscreenDC buffer(painter, QRect(10, 10, 20, 5));
        EXPECT_EQ(buffer.Bitmap().size(), QSize(60, 30));
        buffer.fillRect(QRect(10, 10, 20, 5), Qt::blue);
    }
    painter.end();
    // Doubled, the rectangle covers x 20 to 59 and y 20 to 29. The first two checks are its
    // corners, the other two the pixels just outside its right and left edges.
    EXPECT_EQ(target.pixel(20, 20), qRgb(0, 0, 255));
    EXPECT_EQ(target.pixel(59, 29), qRgb(0, 0, 255));
    EXPECT_EQ(target.pixel(60, 29), qRgb(255, 255, 255));
    EXPECT_EQ(target.pixel(19, 20), qRgb(255, 255, 255));
}

TEST(DrawingScopes, RestoreWhatWasSelectedInReverseOrder) {
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::green, 3));
    painter.setBrush(Qt::yellow);
    {
        const CPenSelection outer(painter, Rgb(255, 0, 0));
        EXPECT_EQ(painter.pen().color(), QColor(255, 0, 0));
        EXPECT_EQ(painter.pen().width(), 1);
        EXPECT_EQ(painter.pen().style(), Qt::SolidLine);
        {
            const CPenSelection inner(painter, Rgb(0, 0, 255));
            // Declared after the inner pen, so it is undone first; the pen and brush are restored
            // independently of each other.
            const CBrushSelection brush(painter, Rgb(1, 2, 3));
            EXPECT_EQ(painter.pen().color(), QColor(0, 0, 255));
            EXPECT_EQ(painter.brush().color(), QColor(1, 2, 3));
            EXPECT_EQ(painter.brush().style(), Qt::SolidPattern);
        }
        EXPECT_EQ(painter.pen().color(), QColor(255, 0, 0));
        EXPECT_EQ(painter.brush().color(), QColor(Qt::yellow));
    }
    // The width is checked along with the colour, because the selection had replaced the whole
    // pen, including its width of 3.
    EXPECT_EQ(painter.pen().color(), QColor(Qt::green));
    EXPECT_EQ(painter.pen().width(), 3);
}

TEST(FontWeightSelection, ChangesOnlyWhatIsNotAlreadyAsked) {
    struct Case {
        int weight;
        bool bold;
        bool selects;
        int during;
    };
    // Asking for bold raises 400 and 600 to 700. Asking for regular lowers 700 to 400 but leaves
    // 600 and 900 as they are, so a weight other than 700 is not flattened.
    const Case cases[] = {
        {600, true, true, 700},   {600, false, false, 600}, {700, true, false, 700},  {700, false, true, 400},
        {400, false, false, 400}, {400, true, true, 700},   {900, false, false, 900},
    };
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    for (const Case& c : cases) {
        QFont font = painter.font();
        font.setWeight(static_cast<QFont::Weight>(c.weight));
        painter.setFont(font);
        {
            const CFontWeightSelection selection(painter, c.bold);
            EXPECT_EQ(selection.Selected(), c.selects) << c.weight << (c.bold ? " bold" : " regular");
            EXPECT_EQ(painter.font().weight(), c.during) << c.weight << (c.bold ? " bold" : " regular");
        }
        // Holds for the cases that selected nothing too: ending such a selection must not disturb
        // the painter's font.
        EXPECT_EQ(painter.font().weight(), c.weight);
    }
}

} // namespace
} // namespace korvel
