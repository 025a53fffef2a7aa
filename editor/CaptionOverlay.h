#pragma once

#include <QImage>
#include <QString>

#include "media/ClipEdit.h"

namespace korvel {

/// The caption drawn over a clip's pictures: one line of text at the top or the bottom, fitted
/// to the width, white with a dark outline, laid out by Qt's text layout.
class CaptionOverlay {
public:
    /// The painter the conversion calls at the stored size (from its own thread).
    static media::OverlayPainter Painter(const QString& text, bool top);
    /// The caption over a transparent picture of @p width x @p height.
    static QImage Draw(const QString& text, bool top, int width, int height);
};

} // namespace korvel
