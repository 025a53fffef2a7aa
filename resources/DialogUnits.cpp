#include "resources/DialogUnits.h"

#include <QWidget>
#include <algorithm>

#include "platform/MulDiv.h"

namespace korvel {

int DialogUnits::X(int dluX) {
    return MulDiv(dluX, 6, 4);
}

int DialogUnits::Y(int dluY) {
    return MulDiv(dluY, 13, 8);
}

void DialogUnits::PlaceLabel(QWidget* label, QRect rect) {
    const int needed = label->sizeHint().width();
    if (needed > rect.width()) {
        rect.setLeft(std::max(0, rect.right() + 1 - needed));
    }
    label->setGeometry(rect);
}

QRect DialogUnits::Rect(int x, int y, int width, int height) {
    return {X(x), Y(y), X(width), Y(height)};
}

} // namespace korvel
