#include <QImage>
#include <QPalette>

#include <gtest/gtest.h>

#include "widgets/GroupFrame.h"

namespace korvel {
namespace {

bool IsBackground(QRgb pixel, const QWidget& widget) {
    return pixel == widget.palette().color(QPalette::Window).rgb();
}

// The frame is drawn over the whole box with its top line through the title's middle, leaving a
// gap for the title; inside, the box shows what is behind it (no shading like a button's face).
TEST(GroupFrame, TheTopLineRunsThroughTheTitle) {
    for (const QString& title : {QStringLiteral("Button"), QString()}) {
        SCOPED_TRACE(title.toStdString());
        GroupFrame group(title);
        group.setAutoFillBackground(true);
        group.resize(120, 60);
        const QImage shown = group.grab().toImage();
        const QRect frame = group.FrameRect();
        EXPECT_EQ(frame.bottom(), 59);
        EXPECT_EQ(frame.left(), 0);
        // The top line, right of the title, and the bottom and side lines.
        EXPECT_FALSE(IsBackground(shown.pixel(110, frame.top()), group));
        EXPECT_FALSE(IsBackground(shown.pixel(110, 58), group));
        EXPECT_FALSE(IsBackground(shown.pixel(0, 40), group));
        EXPECT_FALSE(IsBackground(shown.pixel(118, 40), group));
        // Above the line and inside the frame, nothing is drawn.
        EXPECT_TRUE(IsBackground(shown.pixel(110, frame.top() - 2), group) || title.isEmpty());
        EXPECT_TRUE(IsBackground(shown.pixel(60, 40), group));
        if (title.isEmpty()) {
            EXPECT_EQ(frame.top(), 0);
            continue;
        }
        const QRect titleRect = group.TitleRect();
        EXPECT_GT(frame.top(), titleRect.top());
        EXPECT_LT(frame.top(), titleRect.bottom());
        // The line leaves a gap where the title is: its first and last columns there are not
        // the line's.
        EXPECT_TRUE(IsBackground(shown.pixel(titleRect.left(), frame.top()), group));
        EXPECT_TRUE(IsBackground(shown.pixel(titleRect.right(), frame.top()), group));
    }
}

TEST(GroupFrame, ATitleAsWideAsTheBoxKeepsToItsMiddle) {
    GroupFrame group(QStringLiteral("Button"));
    const int titleWidth = group.TitleRect().width();
    for (const int width : {titleWidth + 40, titleWidth + 6, titleWidth, titleWidth - 10}) {
        group.resize(width, 50);
        const QRect title = group.TitleRect();
        EXPECT_GE(title.left(), 0) << width;
        EXPECT_LE(title.left(), 6) << width;
        if (width >= titleWidth) {
            EXPECT_LE(title.right(), width - 1) << width;
        }
    }
}

} // namespace
} // namespace korvel
