#include "resources/DialogUnits.h"

#include <algorithm>

#include <QWidget>

#include "platform/MulDiv.h"

namespace korvel {

int DialogUnits::X(int dluX) {
    return MulDiv(dluX, 6, 4);
}

int DialogUnits::Y(int dluY) {
    return MulDiv(dluY, 13, 8);
}

void DialogUnits::PlaceLabel(QWidget* label, QRect rect) {
    const QSize needed = label->sizeHint();
    if (needed.width() > rect.width()) {
        rect.setLeft(std::max(0, rect.right() + 1 - needed.width()));
    }
    // A taller font keeps the text centred on the row it was placed on.
    if (needed.height() > rect.height()) {
        const int grow = needed.height() - rect.height();
        rect.adjust(0, -(grow / 2), 0, grow - grow / 2);
    }
    label->setGeometry(rect);
}

QRect DialogUnits::Rect(int x, int y, int width, int height) {
    return {X(x), Y(y), X(width), Y(height)};
}

} // namespace korvel
