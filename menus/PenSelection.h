#pragma once

#include <QPen>

#include "menus/HlsColor.h"

class QPainter;

namespace korvel {

/// Draws with a solid one-pixel pen of one colour for as long as it lives, then gives the
/// painter back the pen it had.
class CPenSelection {
public:
    CPenSelection(QPainter& dc, ColorRef colour);
    ~CPenSelection();
    CPenSelection(const CPenSelection&) = delete;
    CPenSelection& operator=(const CPenSelection&) = delete;

private:
    QPen m_pen;
    QPainter& m_dc;
    QPen m_previous;
};

} // namespace korvel
