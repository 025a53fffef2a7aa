#pragma once

#include <QColor>

#include "menus/HlsColor.h"

class QPalette;

namespace korvel {

/// The system colours the flat menus are drawn in, read from a palette's active group when an
/// item is drawn: highlight, the face of buttons, the menu's own background and its text.
struct SystemColors {
    ColorRef highlight = 0;
    ColorRef face = 0;
    ColorRef menu = 0;
    ColorRef menuText = 0;

    static SystemColors From(const QPalette& palette);
};

QColor ToQColor(ColorRef colour);
ColorRef ToColorRef(const QColor& colour);

} // namespace korvel
