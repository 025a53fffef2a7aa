#pragma once

#include <QBrush>

#include "menus/HlsColor.h"

class QPainter;

namespace korvel {

/// Fills with a solid brush of one colour for as long as it lives, then gives the painter back
/// the brush it had.
class CBrushSelection {
public:
    CBrushSelection(QPainter& dc, ColorRef colour);
    ~CBrushSelection();
    CBrushSelection(const CBrushSelection&) = delete;
    CBrushSelection& operator=(const CBrushSelection&) = delete;

private:
    QBrush m_brush;
    QPainter& m_dc;
    QBrush m_previous;
};

} // namespace korvel
