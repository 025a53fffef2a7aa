/*
 * Turns picture bytes into an image plus a HIMETRIC size on loading; drawing later scales that
 * image to the requested size, or to one computed from the stored HIMETRIC values and the
 * painter's device. A null image marks the empty state, which drawing and sizing check first.
 */
#include "picture/PictureObject.h"

#include <utility>

#include <QPaintDevice>
#include <QPainter>

#include "picture/Himetric.h"
#include "picture/PictureDecoder.h"

namespace korvel {

namespace {

// Restores the painter's render hints and composition mode when the drawing is done.
class PainterStateSaver {
public:
    explicit PainterStateSaver(QPainter& painter) : m_painter(painter) { m_painter.save(); }
    // A copy would call restore() a second time and pop a state that this object never saved.
    PainterStateSaver(const PainterStateSaver&) = delete;
    PainterStateSaver& operator=(const PainterStateSaver&) = delete;
    ~PainterStateSaver() { m_painter.restore(); }

private:
    QPainter& m_painter;
};

} // namespace

bool CPictureObject::LoadFromStream(const MemoryStreamPtr& stream) {
    m_picture = QImage();
    m_nWidthHimetric = 0;
    m_nHeightHimetric = 0;
    if (!stream) {
        return false;
    }
    QImage decoded = DecodePicture(stream->bytes());
    if (!decoded.isNull()) {
        m_picture = std::move(decoded);
        // Measured on m_picture, because decoded has been moved from.
        m_nWidthHimetric = PixelsToHimetric(m_picture.width());
        m_nHeightHimetric = PixelsToHimetric(m_picture.height());
    }
    return !IsEmpty();
}

void CPictureObject::Draw(QPainter& painter, QRect rect) {
    if (IsEmpty()) {
        return;
    }
    QSize size = rect.size();
    // A default-constructed QRect also matches. Zero size at another position, such as (5, 0),
    // does not, and draws nothing.
    if (rect.x() == 0 && rect.y() == 0 && rect.width() == 0 && rect.height() == 0) {
        size = GetSizeInPixels(painter.device());
    }
    if (size.width() <= 0 || size.height() <= 0) {
        return;
    }
    const PainterStateSaver saver(painter);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QRect(QPoint(0, 0), size), m_picture, m_picture.rect());
}

QSize CPictureObject::GetSizeInPixels(const QPaintDevice* device) const {
    if (IsEmpty()) {
        return {0, 0};
    }
    // A picture 96 pixels wide is stored as one inch, so a 192 dpi device gives 192.
    const int dpiX = device != nullptr ? device->logicalDpiX() : kPictureDpi;
    const int dpiY = device != nullptr ? device->logicalDpiY() : kPictureDpi;
    return {HimetricToPixels(m_nWidthHimetric, dpiX), HimetricToPixels(m_nHeightHimetric, dpiY)};
}

} // namespace korvel
