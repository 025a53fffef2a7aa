/*
 * Converts between Qt colours and the packed ColorRef form, and fills SystemColors from a palette
 * through that conversion.
 */
#include "menus/SystemColors.h"

#include <QPalette>

namespace korvel {

SystemColors SystemColors::From(const QPalette& palette) {
    // System colours do not change with the window's activation: always the active group.
    SystemColors colours;
    colours.highlight = ToColorRef(palette.color(QPalette::Active, QPalette::Highlight));
    colours.face = ToColorRef(palette.color(QPalette::Active, QPalette::Button));
    colours.menu = ToColorRef(palette.color(QPalette::Active, QPalette::Window));
    colours.menuText = ToColorRef(palette.color(QPalette::Active, QPalette::Text));
    return colours;
}

QColor ToQColor(ColorRef colour) {
    return QColor(RedOf(colour), GreenOf(colour), BlueOf(colour));
}

ColorRef ToColorRef(const QColor& colour) {
    // Colours held in another model, such as HSV, become RGB first; alpha is dropped, so a round
    // trip yields an opaque colour.
    const QColor rgb = colour.toRgb();
    return Rgb(rgb.red(), rgb.green(), rgb.blue());
}

} // namespace korvel
