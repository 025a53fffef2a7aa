#include "editor/CaptionPainter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace korvel {

namespace {

// The caption's largest text: a tenth of the picture's height, for a line that does not hide it.
constexpr double kLargestOfHeight = 0.1;
// Room left at the picture's edges, as a part of its shorter side.
constexpr double kMarginOfSide = 0.04;

QFont CaptionFont(int pixels) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(pixels);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// The outline's width for text of @p pixels.
double OutlineWidth(int pixels) {
    return std::max(1.5, pixels / 7.0);
}

int Margin(int width, int height) {
    return std::max(1, static_cast<int>(std::lround(std::min(width, height) * kMarginOfSide)));
}

} // namespace

std::optional<int> CaptionPainter::FittedPixels(int width, int height) const {
    const int room = width - 2 * Margin(width, height);
    const int largest = std::max(kSmallestPixels, static_cast<int>(height * kLargestOfHeight));
    for (int pixels = largest; pixels >= kSmallestPixels; --pixels) {
        const QFontMetricsF metrics(CaptionFont(pixels));
        if (metrics.horizontalAdvance(m_text) + 2 * OutlineWidth(pixels) <= room) {
            return pixels;
        }
    }
    return std::nullopt;
}

QImage CaptionPainter::Paint(int width, int height) const {
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (m_text.isEmpty() || width <= 0 || height <= 0) {
        return image;
    }
    const int pixels = FittedPixels(width, height).value_or(kSmallestPixels);
    const QFont font = CaptionFont(pixels);
    const QFontMetricsF metrics(font);
    const double advance = metrics.horizontalAdvance(m_text);
    const int margin = Margin(width, height);
    const double outline = OutlineWidth(pixels);
    const double left = (width - advance) / 2;
    const double baseline = m_place == Place::Top ? margin + outline + metrics.ascent()
                                                  : height - margin - outline - metrics.descent();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The outline from the text's outline path, then the text itself over it, so that colour
    // emoji keep their colours.
    QPainterPath path;
    path.addText(QPointF(left, baseline), font, m_text);
    painter.strokePath(path,
                       QPen(QColor(16, 16, 16), 2 * outline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QPointF(left, baseline), m_text);
    painter.end();
    return image;
}

media::OverlayPainter CaptionPainter::Painter() const {
    return [caption = *this](int width, int height) {
        const QImage painted = caption.Paint(width, height).convertToFormat(QImage::Format_RGBA8888);
        media::RgbaImage overlay(painted.width(), painted.height());
        for (int y = 0; y < painted.height(); ++y) {
            std::memcpy(overlay.at(0, y), painted.constScanLine(y), overlay.stride());
        }
        return overlay;
    };
}

} // namespace korvel
