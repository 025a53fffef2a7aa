#pragma once

#include <optional>

#include <QImage>
#include <QString>

#include "media/ClipEdit.h"

namespace korvel {

/// A caption over a clip's pictures: one line of text at the top or the bottom, as wide as fits,
/// white with a dark outline, laid out by Qt's text layout in the font the package depends on
/// (DejaVu Sans; emoji come through Qt's font fallback, Noto Color Emoji where installed). It
/// is drawn at the stored size, so it stays sharp whatever size the pictures are stored at.
class CaptionPainter {
public:
    enum class Place { Top, Bottom };

    /// The smallest text drawn, in pixels; a caption that does not fit at it is too long.
    static constexpr int kSmallestPixels = 10;

    CaptionPainter(QString text, Place place) : m_text(std::move(text)), m_place(place) {}

    /// The font's pixel size that fits the caption across a @p width x @p height picture;
    /// none when it does not fit even at kSmallestPixels.
    std::optional<int> FittedPixels(int width, int height) const;
    /// Whether the caption fits across a @p width x @p height picture.
    bool Fits(int width, int height) const { return FittedPixels(width, height).has_value(); }
    /// The caption over a transparent picture of @p width x @p height; shrunk to the smallest
    /// size (and cut at the sides) when it does not fit.
    QImage Paint(int width, int height) const;
    /// The overlay the media engine draws over every picture.
    media::OverlayPainter Painter() const;

private:
    QString m_text;
    Place m_place;
};

} // namespace korvel
