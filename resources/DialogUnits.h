#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace korvel {

/// Converts dialog units to pixels. The dialog font the layouts were made for is not on Linux,
/// so its base units are fixed at 6 x 13: x pixels = x * 6 / 4, y pixels = y * 13 / 8, rounded
/// as MulDiv rounds. This keeps the pixel constants of the layouts in proportion to the forms.
class DialogUnits {
public:
    static int X(int dluX);
    static int Y(int dluY);
    static QRect Rect(int x, int y, int width, int height);

    /// Places @p label in @p rect (pixels). The layouts were made for a narrower font than the
    /// desktop's, so a label whose text does not fit grows to the left, keeping its right edge
    /// next to the control it names, and one whose font is taller grows about its middle.
    static void PlaceLabel(QWidget* label, QRect rect);
};

} // namespace korvel
