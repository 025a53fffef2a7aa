#include "editor/CaptionPainter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QFont>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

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

// @p text laid out on one line in @p font by Qt's text layout (shaping, and the fallback fonts
// for what the font lacks, emoji among them); the fit, the outline and the fill all use it.
class CaptionLine {
public:
    CaptionLine(const QString& text, const QFont& font) : m_layout(text, font) {
        m_layout.beginLayout();
        m_line = m_layout.createLine();
        if (m_line.isValid()) {
            m_line.setLineWidth(1e6);
        }
        m_layout.endLayout();
    }

    double Width() const { return m_line.isValid() ? m_line.naturalTextWidth() : 0; }
    double Ascent() const { return m_line.isValid() ? m_line.ascent() : 0; }
    double Descent() const { return m_line.isValid() ? m_line.descent() : 0; }
    QList<QGlyphRun> Runs() const { return m_line.isValid() ? m_line.glyphRuns() : QList<QGlyphRun>{}; }

private:
    QTextLayout m_layout;
    QTextLine m_line;
};

// Whether @p font draws its glyphs in colour (emoji): from pictures (CBDT, sbix), layers (COLR)
// or SVG. Such glyphs get no outline; asking Qt for their outline path also spoils its cache of
// them, after which they are not drawn at all.
bool IsColourFont(const QRawFont& font) {
    return !font.fontTable("CBDT").isEmpty() || !font.fontTable("sbix").isEmpty() ||
           !font.fontTable("COLR").isEmpty() || !font.fontTable("SVG ").isEmpty();
}

// The outlines of the glyphs of @p runs, the line's top left at @p origin; colour glyphs have none.
QPainterPath OutlineOf(const QList<QGlyphRun>& runs, QPointF origin) {
    QPainterPath path;
    for (const QGlyphRun& run : runs) {
        const QRawFont font = run.rawFont();
        if (IsColourFont(font)) {
            continue;
        }
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            path.addPath(font.pathForGlyph(glyphs[i]).translated(origin + positions[i]));
        }
    }
    return path;
}

} // namespace

std::optional<int> CaptionPainter::FittedPixels(int width, int height) const {
    const int room = width - 2 * Margin(width, height);
    const int largest = std::max(kSmallestPixels, static_cast<int>(height * kLargestOfHeight));
    for (int pixels = largest; pixels >= kSmallestPixels; --pixels) {
        if (CaptionLine(m_text, CaptionFont(pixels)).Width() + 2 * OutlineWidth(pixels) <= room) {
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
    const CaptionLine line(m_text, CaptionFont(pixels));
    const int margin = Margin(width, height);
    const double outline = OutlineWidth(pixels);
    // The line's top left: centred across, its outline inside the margin.
    const QPointF origin((width - line.Width()) / 2,
                         m_place == Place::Top ? margin + outline
                                               : height - margin - outline - line.Ascent() - line.Descent());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The outline from the glyphs' outlines, then the glyphs themselves over it, from the one
    // layout, so that they lie on each other and colour emoji keep their colours.
    const QList<QGlyphRun> runs = line.Runs();
    painter.strokePath(OutlineOf(runs, origin),
                       QPen(QColor(16, 16, 16), 2 * outline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setPen(Qt::white);
    for (const QGlyphRun& run : runs) {
        painter.drawGlyphRun(origin, run);
    }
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
