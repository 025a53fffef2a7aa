/*
 * Swaps the painter's brush and puts it back; the old brush is copied before the constructor's
 * body replaces it.
 */
#include "menus/BrushSelection.h"

#include <QPainter>

#include "menus/SystemColors.h"

namespace korvel {

CBrushSelection::CBrushSelection(QPainter& dc, ColorRef colour)
    : m_brush(ToQColor(colour)), m_dc(dc), m_previous(dc.brush()) {
    m_dc.setBrush(m_brush);
}

CBrushSelection::~CBrushSelection() {
    m_dc.setBrush(m_previous);
}

} // namespace korvel
