/*
 * Swaps the painter's font only when its boldness must change, and the saved font doubles as the
 * sign that tells the destructor to restore it.
 */
#include "menus/FontWeightSelection.h"

#include <QPainter>

namespace korvel {

CFontWeightSelection::CFontWeightSelection(QPainter& dc, bool bold) : m_dc(dc) {
    const QFont& current = dc.font();
    const bool isBold = current.weight() == QFont::Bold;
    if (bold == isBold) {
        return;
    }
    QFont changed = current;
    changed.setWeight(bold ? QFont::Bold : QFont::Normal);
    m_previous = current;
    m_dc.setFont(changed);
}

CFontWeightSelection::~CFontWeightSelection() {
    if (m_previous) {
        m_dc.setFont(*m_previous);
    }
}

} // namespace korvel
