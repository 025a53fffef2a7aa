/*
 * Renders a one-line caption onto a transparent picture and adapts it to the overlay interface of
 * the clip conversion. Draw picks a font size from the picture's height, shrinks it if the text is
 * too wide, then outlines and fills the glyph shapes. Painter wraps Draw in a callable that
 * repeats this for the size it is given and hands the pixels over as RGBA.
 */
#include "editor/CaptionOverlay.h"

#include <algorithm>
#include <cstring>

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace korvel {

namespace {

// The caption's line is at most this part of the picture's height, and its text this part of
// the width; the outline is this part of the font's size.
constexpr double kMostLineOfHeight = 0.16;
constexpr double kMostTextOfWidth = 0.92;
constexpr double kOutlineOfSize = 0.12;

} // namespace

QImage CaptionOverlay::Draw(const QString& text, bool top, int width, int height) {
    // At least 1 x 1, because a QImage with a zero side is null and could not be filled or painted
    // on.
    QImage image(std::max(1, width), std::max(1, height), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    if (text.isEmpty() || width <= 0 || height <= 0) {
        return image;
    }
    QFont font(QStringLiteral("Noto Sans"));
    font.setBold(true);
    font.setPixelSize(std::max(4, static_cast<int>(height * kMostLineOfHeight)));
    const double wide = QFontMetricsF(font).horizontalAdvance(text);
    if (wide > width * kMostTextOfWidth) {
        // Shrinks in proportion: at 320 x 240 the size starts at 38; text 400 wide may take 294.4,
        // so it becomes 27.
        font.setPixelSize(std::max(4, static_cast<int>(font.pixelSize() * width * kMostTextOfWidth / wide)));
    }
    // Measured again, since the size may just have changed.
    const QFontMetricsF metrics(font);
    QPainterPath path;
    const double x = (width - metrics.horizontalAdvance(text)) / 2;
    const double margin = metrics.height() * 0.25;
    const double baseline = top ? margin + metrics.ascent() : height - margin - metrics.descent();
    path.addText(QPointF(x, baseline), font, text);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(20, 20, 20), std::max(1.0, font.pixelSize() * kOutlineOfSize), Qt::SolidLine,
                        Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    // Filling after stroking matters: the stroke is centred on the glyph edges, and the white
    // covers its inner half.
    painter.fillPath(path, Qt::white);
    return image;
}

media::OverlayPainter CaptionOverlay::Painter(const QString& text, bool top) {
    // Captures its own copy of the text, so the painter may outlive the caller's string.
    return [text, top](int width, int height) {
        // RGBA8888 fixes the byte order in memory, whereas ARGB32 follows the machine's.
        const QImage drawn = Draw(text, top, width, height).convertToFormat(QImage::Format_RGBA8888);
        media::RgbaImage image(drawn.width(), drawn.height());
        for (int y = 0; y < drawn.height(); ++y) {
            std::memcpy(image.at(0, y), drawn.constScanLine(y), image.stride());
        }
        return image;
    };
}

} // namespace korvel
