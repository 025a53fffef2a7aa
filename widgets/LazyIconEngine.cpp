#include "widgets/LazyIconEngine.h"

#include <utility>

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

namespace korvel {

LazyIconEngine::LazyIconEngine(std::function<QIcon()> make) : m_make(std::move(make)) {}

LazyIconEngine::LazyIconEngine(QIcon made) : m_icon(std::move(made)) {}

QIcon& LazyIconEngine::Icon() {
    if (!m_icon) {
        m_icon = m_make ? m_make() : QIcon();
        m_make = nullptr;
    }
    return *m_icon;
}

// QIcon hands its engine sizes in device pixels and does its own scaling around it; the calls
// below reach the made icon's engine with the same sizes, by asking at a ratio of 1.
void LazyIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) {
    // As Qt's own engines paint: the pixmap for the rectangle's size in device pixels, drawn into
    // it. (QIcon::paint would fit the icon into the rectangle a second time.)
    const QPaintDevice* device = painter->device();
    const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
    painter->drawPixmap(rect, scaledPixmap(rect.size() * ratio, mode, state, ratio));
}

QSize LazyIconEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    // The made engine hands out its pixmap at its actual size for the size asked.
    const QIcon& icon = Icon();
    return icon.isNull() ? QSize() : icon.pixmap(size, 1.0, mode, state).size();
}

QPixmap LazyIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return Icon().pixmap(size, 1.0, mode, state);
}

QPixmap LazyIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) {
    if (!(scale > 1.0)) {
        return pixmap(size, mode, state);
    }
    return Icon().pixmap(size / scale, scale, mode, state);
}

void LazyIconEngine::addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) {
    Icon().addPixmap(pixmap, mode, state);
}

void LazyIconEngine::addFile(const QString& fileName, const QSize& size, QIcon::Mode mode,
                             QIcon::State state) {
    Icon().addFile(fileName, size, mode, state);
}

QList<QSize> LazyIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state) {
    return Icon().availableSizes(mode, state);
}

QString LazyIconEngine::iconName() {
    return Icon().name();
}

bool LazyIconEngine::isNull() {
    return Icon().isNull();
}

QString LazyIconEngine::key() const {
    return QStringLiteral("LazyIconEngine");
}

QIconEngine* LazyIconEngine::clone() const {
    return m_icon ? new LazyIconEngine(*m_icon) : new LazyIconEngine(m_make);
}

} // namespace korvel
