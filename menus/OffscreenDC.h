#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>

namespace korvel {

/// An off-screen surface for one drawing step that copies itself onto its target when it ends,
/// so that what is drawn appears at once, without the background showing first.
///
/// The bitmap spans from the origin to the rectangle's lower right corner, so drawing code uses
/// the target's coordinates unchanged; only the rectangle itself is drawable, and only it is
/// copied back. The surface starts with a fresh painter's attributes (not the target's) and its
/// pixels start black: users set their own font and paint the whole rectangle. The target must
/// outlive this object.
class COffscreenDC : public QPainter {
public:
    /// Draws for @p target into @p rect, or into the target's clip box when @p rect is empty.
    COffscreenDC(QPainter& target, const QRect& rect);
    /// Copies the rectangle to the same place on the target.
    ~COffscreenDC();
    COffscreenDC(const COffscreenDC&) = delete;
    COffscreenDC& operator=(const COffscreenDC&) = delete;

    /// The rectangle drawn into, in the target's coordinates.
    const QRect& DrawingRect() const { return m_rect; }
    const QImage& Bitmap() const { return m_bitmap; }

private:
    QPainter& m_target;
    QImage m_bitmap;
    QRect m_rect;
};

} // namespace korvel
