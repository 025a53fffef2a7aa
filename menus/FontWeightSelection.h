#pragma once

#include <optional>

#include <QFont>

class QPainter;

namespace korvel {

/// Makes the painter's font bold (weight 700) or regular (400) for as long as it lives, then
/// gives it back the font it had.
///
/// Only a change is made: asking for bold leaves a font that is already bold; asking for
/// regular changes only a bold font, so a weight such as 600 stays as it is.
class CFontWeightSelection {
public:
    CFontWeightSelection(QPainter& dc, bool bold);
    ~CFontWeightSelection();
    CFontWeightSelection(const CFontWeightSelection&) = delete;
    CFontWeightSelection& operator=(const CFontWeightSelection&) = delete;

    /// Whether a font was made and set.
    bool Selected() const { return m_previous.has_value(); }

private:
    QPainter& m_dc;
    std::optional<QFont> m_previous;
};

} // namespace korvel
