/*
 * Saves the painter's pen before setting the coloured one, so that the destructor can put it back.
 */
#include "menus/PenSelection.h"

#include <QPainter>

#include "menus/SystemColors.h"

namespace korvel {

CPenSelection::CPenSelection(QPainter& dc, ColorRef colour)
    : m_pen(ToQColor(colour), 1, Qt::SolidLine), m_dc(dc), m_previous(dc.pen()) {
    m_dc.setPen(m_pen);
}

CPenSelection::~CPenSelection() {
    m_dc.setPen(m_previous);
}

} // namespace korvel
