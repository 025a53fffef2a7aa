#include "widgets/GroupFrame.h"

#include <algorithm>

#include <QPainter>
#include <QStyle>
#include <qdrawutil.h>

namespace korvel {

namespace {

// The title's distance from the frame's left end, and the gap left in the top line on each side
// of it.
constexpr int kTitleIndent = 6;
constexpr int kTitleGap = 2;

} // namespace

GroupFrame::GroupFrame(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

QRect GroupFrame::TitleRect() const {
    if (title().isEmpty()) {
        return {};
    }
    const QFontMetrics metrics = fontMetrics();
    const int width = metrics.horizontalAdvance(title()) + 2 * kTitleGap;
    // A title nearly as wide as the box keeps to its middle rather than running past its end.
    const int indent = std::clamp((this->width() - width) / 2, 0, kTitleIndent);
    return {indent, 0, width, metrics.height()};
}

QRect GroupFrame::FrameRect() const {
    const QRect titleRect = TitleRect();
    return rect().adjusted(0, titleRect.isValid() ? titleRect.height() / 2 : 0, 0, 0);
}

void GroupFrame::paintEvent(QPaintEvent* event) {
    (void)event;
    QPainter painter(this);
    const QRect titleRect = TitleRect();
    // The top line stops short of the title.
    painter.setClipRegion(QRegion(rect()).subtracted(titleRect));
    qDrawShadeRect(&painter, FrameRect(), palette(), true, 1, 0);
    painter.setClipping(false);
    if (titleRect.isValid()) {
        style()->drawItemText(&painter, titleRect, Qt::AlignCenter | Qt::TextShowMnemonic, palette(),
                              isEnabled(), title(), QPalette::WindowText);
    }
}

} // namespace korvel
