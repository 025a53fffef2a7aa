/*
 * Paints into a private bitmap: the constructor sizes it, begins painting on it and clips to the
 * rectangle, and the destructor ends the painting and copies the rectangle to the target. When no
 * surface can be made, painting is not begun, and that inactive state tells the destructor to copy
 * nothing.
 */
#include "menus/OffscreenDC.h"

#include <cmath>

#include <QPaintDevice>

namespace korvel {

namespace {

QRect ClipBoxOf(const QPainter& painter) {
    if (painter.hasClipping()) {
        // Rounded outward, so that a fractional clip loses no partly covered pixel.
        return painter.clipBoundingRect().toAlignedRect();
    }
    const QPaintDevice* device = painter.device();
    return device ? QRect(0, 0, device->width(), device->height()) : QRect();
}

} // namespace

COffscreenDC::COffscreenDC(QPainter& target, const QRect& rect)
    : m_target(target), m_rect(rect.isEmpty() ? ClipBoxOf(target) : rect) {
    const QPaintDevice* device = target.device();
    const qreal ratio = device ? device->devicePixelRatioF() : 1.0;
    const int width = m_rect.x() + m_rect.width();
    const int height = m_rect.y() + m_rect.height();
    if (m_rect.isEmpty() || width <= 0 || height <= 0) {
        return;
    }
    // A surface like the target's: same pixel ratio and resolution, so text comes out the same.
    m_bitmap = QImage(static_cast<int>(std::ceil(width * ratio)), static_cast<int>(std::ceil(height * ratio)),
                      QImage::Format_RGB32);
    if (m_bitmap.isNull()) {
        return;
    }
    m_bitmap.setDevicePixelRatio(ratio);
    if (device) {
        constexpr double kInchesPerMetre = 1 / 0.0254;
        m_bitmap.setDotsPerMeterX(static_cast<int>(std::lround(device->logicalDpiX() * kInchesPerMetre)));
        m_bitmap.setDotsPerMeterY(static_cast<int>(std::lround(device->logicalDpiY() * kInchesPerMetre)));
    }
    m_bitmap.fill(Qt::black);
    begin(&m_bitmap);
    setClipRect(m_rect);
}

COffscreenDC::~COffscreenDC() {
    if (!isActive()) {
        return;
    }
    // Painting must end before the bitmap is read as a source.
    end();
    const qreal ratio = m_bitmap.devicePixelRatio();
    // The source is in bitmap pixels, the destination in logical units: at ratio 1.5, x 10 and
    // width 20 become 15 and 30.
    const QRectF source(m_rect.x() * ratio, m_rect.y() * ratio, m_rect.width() * ratio,
                        m_rect.height() * ratio);
    // A plain copy of every pixel, whatever the target was set to blend with.
    m_target.save();
    m_target.setCompositionMode(QPainter::CompositionMode_Source);
    m_target.setOpacity(1.0);
    m_target.drawImage(QRectF(m_rect), m_bitmap, source);
    m_target.restore();
}

} // namespace korvel
