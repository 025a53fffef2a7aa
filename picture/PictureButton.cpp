#include "picture/PictureButton.h"

#include <QPaintEvent>
#include <QPainter>

namespace korvel {

CPictureButton::CPictureButton(QWidget* parent) : QPushButton(parent) {
    // The face is the picture alone: what the picture leaves transparent shows the parent.
    setAutoFillBackground(false);
}

bool CPictureButton::SetPicture(const MemoryStreamPtr& stream) {
    m_bHasPicture = true;
    return m_picture.LoadFromStream(stream);
}

void CPictureButton::SetOwnerDraw(bool ownerDraw) {
    if (m_bOwnerDraw == ownerDraw) {
        return;
    }
    m_bOwnerDraw = ownerDraw;
    update();
}

void CPictureButton::paintEvent(QPaintEvent* event) {
    if (!m_bOwnerDraw) {
        QPushButton::paintEvent(event);
        return;
    }
    // The style is never asked to draw here, so no panel, bevel or focus frame appears.
    if (!m_bHasPicture) {
        return;
    }
    QPainter painter(this);
    m_picture.Draw(painter, rect());
    if (isDown()) {
        DrawSunkenEdge(painter);
    }
}

// A sunken edge of two one-pixel rings. Outer: dark at the top and left, light at
// the bottom and right; inner: shadow at the top and left, midlight at the bottom and right.
// The top and left lines of a ring are drawn first, so its bottom-left and top-right corners
// take the bottom/right colour.
void CPictureButton::DrawSunkenEdge(QPainter& painter) const {
    const QPalette& colours = palette();
    const auto ring = [&painter](const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
        if (r.width() <= 0 || r.height() <= 0) {
            return;
        }
        painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
        painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
        painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
        painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
    };
    const QRect outer = rect();
    ring(outer, colours.dark().color(), colours.light().color());
    ring(outer.adjusted(1, 1, -1, -1), colours.shadow().color(), colours.midlight().color());
}

} // namespace korvel
